// The error catalogue, the recognition of failed outputs, and the error dialog.

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "gui_test_helpers.h"
#include "tarnwick/dialogs/error_dialog.h"
#include "tarnwick/open_address.h"
#include "tarnwick/tool/api_error.h"
#include "tarnwick/tool/output_lines.h"
#include "tarnwick/widgets/link_label.h"

// Follows a failure of tarncli from its text to the screen: a server text and code looked up as a
// message with two links, raw tool output read into an api_error, and that record shown in an
// ErrorDialog. The lookup, reading and dialog tests take their rows from the slot of the same name
// ending in _data. One dialog and one address opener serve the whole suite: the opener set at the
// start records addresses in opened_ instead of opening them, so a clicked link can be compared
// with the expected one.
class tst_api_error : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  // QtTest pairs a test with its rows by the _data suffix alone. Renaming one slot of a pair
  // leaves the test without rows, and its QFETCH calls then fail.
  void catalogue_data();
  void catalogue();
  void read_api_error_data();
  void read_api_error();
  void no_error_empties_the_record();
  void dialog_shows_record_and_opens_links_data();
  void dialog_shows_record_and_opens_links();
  void without_show_no_dialog();

 private:
  // Owned by the suite: it has no parent, so cleanupTestCase deletes it. The rows of the dialog
  // test reuse it, so a label left visible by the row before would be noticed.
  ErrorDialog* dialog_ = nullptr;
  // Addresses in the order in which they were opened; emptied at the start of each row of the
  // dialog test.
  QStringList opened_;
};

void tst_api_error::initTestCase() {
  dialog_ = new ErrorDialog;
  // The lambda keeps a pointer to this suite, which is why cleanupTestCase replaces the opener.
  set_address_opener([this](const QString& address) { opened_ << address; });
}

// Takes the recording opener out first, so nothing can reach this suite's opened_ through it once
// the tests are over.
void tst_api_error::cleanupTestCase() {
  set_address_opener({});
  delete dialog_;
}

namespace {

// One case of the catalogue: the server's text and code, and what the customer gets. An empty
// anchor links to the page itself.
struct catalogue_case {
  // Becomes the row's label in the test output and can be used to run that row alone.
  const char* name;
  const char* text;
  // Kept as text, not as a number: a missing code (empty) and "10033 " with its trailing blank are
  // cases of their own, and the latter must not count as 10033.
  const char* code;
  // Compared character by character, so a change of wording in the catalogue has to be made here
  // as well.
  const char* message;
  // Given without the '#', which catalogue() puts between page and anchor.
  const char* doc_anchor;
  const char* manual_anchor;
};

constexpr const char* auth = "Authentication_Errors";
constexpr const char* sanity = "Request_Errors_.2F_Sanity_Check_Errors";
// Shared by rows 31, 50 and 51. The message is the same, but the links differ: 31 and 50 lead to
// the section of their own method, 51 to the plain pages.
constexpr const char* internal = "Internal error, please contact the support!";
// For the text "order not ready" the code picks the row: 1010 (row 25) and 1004 (row 34) give this
// message with different links, 1009 (row 42) has a message of its own, and code 1 or no code
// falls through to the default row, which repeats the server's text.
constexpr const char* not_ready = "The order, which this domain belongs to, is not ready yet!";
constexpr const char* create_dns = "Create_DNS-Records";
constexpr const char* delete_dns = "Delete_DNS-Records";
constexpr const char* change_dns = "Change_DNS-Records";
constexpr const char* create_red = "Create_Redirect-Records";
// The manual section for the redirect sanity checks, rows 8 to 12; the refusals while creating a
// redirect, rows 39 to 48, link to create_red instead.
constexpr const char* edit_red = "Edit_Domain-Redirects";

// clang-format off
constexpr catalogue_case catalogue_cases[] = {
  // Login refusals: the code decides, whatever the text.
  {"1", "any text", "10031", "Authentication failed: Empty username!", auth, "Login"},
  {"2", "", "10032", "Authentication failed: Empty password!", auth, "Login"},
  {"3", "Authentication failed", "10033",
   "Authentication failed: Invalid user data, please check your data!", auth, "Login"},
  {"4", "x", "10034",
   "Authentication failed: IP address restriction, the remote address does not match!", auth,
   "Login"},
  {"5", "x", "10035",
   "Authentication failed: Error in user accounting settings, no main account specified! "
   "Please contact support.", auth, "Login"},
  {"6", "x", "10036", "Authentication failed: The responsible management account is locked!",
   auth, "Login"},
  {"7", "domain not found", "10039", "Permission denied!", auth, "Login"},
  // Sanity checks: text and code.
  {"8", "Wrong parameter format: redirect_record_location", "10011",
   "Wrong format for redirection address! It has to be a valid URL.", sanity, edit_red},
  {"9", "Wrong parameter format: redirect_location", "10011",
   "Wrong format for redirection address! It has to be a valid URL.", sanity, edit_red},
  {"10", "Wrong parameter format: redirect_robots", "10011",
   "Wrong format for robots tag! Items should be separated by comma.", sanity, edit_red},
  {"11", "Wrong parameter format: redirect_subdomain", "10011",
   "Wrong format for subdomain name!", sanity, edit_red},
  {"12", "Wrong parameter format: redirect_favicon", "10011",
   "Wrong format for favicon! It has to be a valid URL.", sanity, edit_red},
  {"13", "Wrong parameter format: dns_record_ttl", "10011",
   "Wrong format for TTL, only numbers are alowed!", sanity, "Edit_DNS-Records"},
  {"14", "Wrong parameter format: dns_record_prio", "10011",
   "Wrong format for record priority, only numbers are alowed!", sanity, "Edit_DNS-Records"},
  {"15", "Wrong parameter format: reverse_entry", "10011", "Wrong format for reverse entry!",
   sanity, "Edit_DNS-Records"},
  // Creating DNS records: the text decides.
  {"16", "domain_id not given", "1001", "Invalid domain!", "METHOD_ERRORS_6", create_dns},
  {"17", "dns_record_subdomain invalid", "", "Invalid subdomain!", "METHOD_ERRORS_6", create_dns},
  {"18", "dns_record_type not given", "1", "DNS record type not set!", "METHOD_ERRORS_6",
   create_dns},
  {"19", "dns_record_type not valid", "1", "Invalid DNS record type!", "METHOD_ERRORS_6",
   create_dns},
  {"20", "dns_record_value not given", "1", "Target address is emty!", "METHOD_ERRORS_6",
   create_dns},
  {"21", "dns_record_value not valid", "1", "Invalid Target address!", "METHOD_ERRORS_6",
   create_dns},
  {"22", "dns_record_prio not given", "1", "Record priority not set!", "METHOD_ERRORS_6",
   create_dns},
  {"23", "dns_record_ttl not given or to low", "1", "TTL is emty or to low!", "METHOD_ERRORS_6",
   create_dns},
  {"24", "domain not found", "1", "The domain was not found!", "METHOD_ERRORS_6", create_dns},
  {"25", "order not ready", "1010", not_ready, "METHOD_ERRORS_6", create_dns},
  {"26", "domain not managed by customer", "1", "The domain can't be managed by you!",
   "METHOD_ERRORS_6", create_dns},
  {"27", "can not load domain data", "1", "Unable to load domain data!", "METHOD_ERRORS_6",
   create_dns},
  {"28", "dns_record_type not possible in this order", "1",
   "The choosen record type is not possible for this domains order!", "METHOD_ERRORS_6",
   create_dns},
  {"29", "dns_record limit reached", "1",
   "The record limit has been reached, you can't create new records!", "METHOD_ERRORS_6",
   create_dns},
  {"30", "dns_record already exits", "1", "The DNS record already exits!", "METHOD_ERRORS_6",
   create_dns},
  // Deleting DNS records.
  {"31", "customer_id not given", "1001", internal, "METHOD_ERRORS_7", delete_dns},
  {"32", "dns_record_id not given", "1", "There is no DNS record given!", "METHOD_ERRORS_7",
   delete_dns},
  {"33", "dns_record not found", "1", "The DNS record was not found!", "METHOD_ERRORS_7",
   delete_dns},
  {"34", "order not ready", "1004", not_ready, "METHOD_ERRORS_7", delete_dns},
  // Changing DNS records.
  {"35", "nothing to do", "1001", "You send an empty request!", "METHOD_ERRORS_8", change_dns},
  {"36", "dns_record_id not valid", "1", "Invalid DNS record!", "METHOD_ERRORS_8", change_dns},
  {"37", "dns_record_type not accept dns_record_prio", "1",
   "The current DNS record type does not accept a priority value!", "METHOD_ERRORS_8",
   change_dns},
  {"38", "dns_record_ttl to low", "1", "The given TTL is to low! It should be at least 43200.",
   "METHOD_ERRORS_8", change_dns},
  // Creating redirect records.
  {"39", "redirect_record_type not given", "1", "The Rdirect record type is not given!",
   "METHOD_ERRORS_10", create_red},
  {"40", "redirect_record_location", "1", "The redirection address is empty!",
   "METHOD_ERRORS_10", create_red},
  {"41", "redirect_record_location not valid", "1", "Invalid redirection address!",
   "METHOD_ERRORS_10", create_red},
  {"42", "order not ready", "1009",
   "The domain order is not ready so you can't create redirect records yet!",
   "METHOD_ERRORS_10", create_red},
  {"43", "redirect is not available", "1",
   "The redirect feature is not available for this domain!", "METHOD_ERRORS_10", create_red},
  {"44", "headerredirect is not available", "1",
   "Headerredirect is not available in this order!", "METHOD_ERRORS_10", create_red},
  {"45", "frameredirect is not available", "1", "Frameredirect is not available in this order!",
   "METHOD_ERRORS_10", create_red},
  {"46", "redirect limit reached", "1",
   "The redirect limit has been reached, You can't create new records!", "METHOD_ERRORS_10",
   create_red},
  {"47", "redirect_record_wildcard is not available", "1",
   "Wildcard is not available for your order!", "METHOD_ERRORS_10", create_red},
  {"48", "redirect_record already exits", "1", "The redirect record already exits!",
   "METHOD_ERRORS_10", create_red},
  // Deleting redirect records.
  {"49", "redirect_record not found", "1", "The redirect record was not found!",
   "METHOD_ERRORS_11", "Delete_Redirect-Records"},
  {"50", "redirect_record_id not given", "1", internal, "METHOD_ERRORS_11",
   "Delete_Redirect-Records"},
  {"51", "internal error", "500", internal, "", ""},
  // The default row: the server's text itself, links to the two pages.
  {"order not ready, other code", "order not ready", "1", "order not ready", "", ""},
  {"order not ready, no code", "order not ready", "", "order not ready", "", ""},
  {"exact match: trailing blank", "dns_record not found ", "1", "dns_record not found ", "", ""},
  {"exact match: other case", "Domain not found", "1", "Domain not found", "", ""},
  {"sanity text, other code", "Wrong parameter format: dns_record_ttl", "10012",
   "Wrong parameter format: dns_record_ttl", "", ""},
  {"auth code with a blank", "x", "10033 ", "x", "", ""},
  {"unknown text", "Unable to connect to the server!", "", "Unable to connect to the server!", "",
   ""},
  {"nothing at all", "", "", "", "", ""},
};
// clang-format on

}  // namespace

// The column names and types here must match the QFETCH lines of catalogue(), and the values below
// must be streamed in the order of the columns.
void tst_api_error::catalogue_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("code");
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("doc_anchor");
  QTest::addColumn<QString>("manual_anchor");
  for (const catalogue_case& c : catalogue_cases)
    QTest::newRow(c.name) << QString(c.text) << QString(c.code) << QString(c.message)
                          << QString(c.doc_anchor) << QString(c.manual_anchor);
}

void tst_api_error::catalogue() {
  QFETCH(QString, text);
  QFETCH(QString, code);
  QFETCH(QString, message);
  QFETCH(QString, doc_anchor);
  QFETCH(QString, manual_anchor);
  // Builds the expected address. Row 1 gives the documentation page followed by
  // "#Authentication_Errors"; row 51 has no anchor and gives the bare page, without a dangling
  // '#'.
  const auto link = [](const QString& page, const QString& anchor) {
    return anchor.isEmpty() ? page : page + u'#' + anchor;
  };

  // A new record for each row, so no value of an earlier lookup can make a comparison pass.
  api_error error;
  lookup_api_error(text, code, error);
  QCOMPARE(error.message, message);
  QCOMPARE(error.doc_link, link(api_doc_page(), doc_anchor));
  QCOMPARE(error.manual_link, link(manual_page(), manual_anchor));
}

// The outputs are raw bytes with the tool's CRLF line ends and blank lines, because splitting them
// into lines is part of what is tested.
void tst_api_error::read_api_error_data() {
  QTest::addColumn<QByteArray>("output");
  QTest::addColumn<bool>("is_error");
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("code");

  // The message expected is not the one in the output: text and code go through the catalogue,
  // where 10033 decides (row 3).
  QTest::newRow("API fault") << QByteArray(
                                    "error: Authentication failed\r\ncode: 10033\r\n\r\n\r\n")
                             << true
                             << "Authentication failed: Invalid user data, please check your data!"
                             << "10033";
  // The failure need not come first: blank lines and the success line of the connection may
  // precede it. Code 1004 then selects the message for an order that is not ready.
  QTest::newRow("fault after the connection lines")
      << QByteArray("\r\nConnection successful!\r\n\r\nerror: order not ready\r\ncode: 1004\r\n")
      << true << "The order, which this domain belongs to, is not ready yet!"
      << "1004";
  // Without a "code: " line the code stays empty, and the default row passes the tool's text on as
  // the message.
  QTest::newRow("failure without code")
      << QByteArray("\r\nerror: Unable to connect to the server!\r\n") << true
      << "Unable to connect to the server!"
      << "";
  // Two failure lines in one output: the first one is reported, and the second does not replace
  // it.
  QTest::newRow("outdated tool")
      << QByteArray(
             "error: Current Version is outdated! Please update.\r\n\r\nerror: Unable to "
             "connect to the server!\r\n")
      << true << "Current Version is outdated! Please update."
      << "";
  // The word inside a value is no failure: a ticket subject, a DNS target.
  QTest::newRow("word in a ticket subject")
      << QByteArray(
             "\r\nConnection successful!\r\n\r\nticket#: 5\r\n  subject: error: mail "
             "bounces\r\n")
      << false << ""
      << "";
  // Here "error: " stands in the middle of the line, behind the subject's label and a quote and
  // semicolon. Text that a customer can put into a ticket must not turn a good answer into a
  // failure.
  QTest::newRow("failure line forged inside a ticket subject")
      << QByteArray("ticket#: 5\r\n  subject: x\";\"error: y\r\n  status: open\r\n") << false << ""
      << "";
  QTest::newRow("word in a DNS target")
      << QByteArray("dns record id: 1\r\n  dns record content: error.example.com\r\n") << false
      << ""
      << "";
  // The colon has to follow the word directly: "errors:" is another label.
  QTest::newRow("label that only begins with the word")
      << QByteArray("errors: 3\r\n") << false << ""
      << "";
  QTest::newRow("success") << QByteArray("\r\nConnection successful!\r\n\r\n") << false << ""
                           << "";
  // No output at all counts as no failure here; message and code stay empty.
  QTest::newRow("empty output") << QByteArray() << false << ""
                                << "";
}

// The slot has the same name as the function it tests and hides it inside the class, hence the
// leading :: in the call.
void tst_api_error::read_api_error() {
  QFETCH(QByteArray, output);
  QFETCH(bool, is_error);
  QFETCH(QString, message);
  QFETCH(QString, code);
  const OutputLines lines = OutputLines::from_bytes(output);

  api_error error;
  ::read_api_error(lines, error);
  QCOMPARE(error.is_error, is_error);
  QCOMPARE(error.message, message);
  QCOMPARE(error.code, code);
  // The lines' own quick test must agree with the full reading for each row, or a caller asking
  // has_error() would decide differently from one that reads the record.
  QCOMPARE(lines.has_error(), is_error);
}

void tst_api_error::no_error_empties_the_record() {
  // A record as an earlier failure would leave it. The values are given by position, so they
  // depend on the order of the fields in api_error.
  api_error error{"old", "10033", "doc", "manual", true, {}};
  ::read_api_error(OutputLines::from_bytes("status: 100\r\n"), error);
  QVERIFY(!error.is_error);
  QVERIFY(error.message.isEmpty());
  QVERIFY(error.code.isEmpty());
  QVERIFY(error.doc_link.isEmpty());
}

void tst_api_error::dialog_shows_record_and_opens_links_data() {
  QTest::addColumn<QByteArray>("output");
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("code_label");  // empty: hidden
  QTest::addColumn<QString>("doc_link");
  QTest::addColumn<QString>("manual_link");
  QTest::addColumn<QString>("reason");  // the tool's "reason: " line; empty: no details line
  QTest::newRow("fault with code")
      << QByteArray("error: Authentication failed\r\ncode: 10033\r\n\r\n\r\n")
      << "Authentication failed: Invalid user data, please check your data!"
      << "Code: 10033" << api_doc_page() + "#Authentication_Errors" << manual_page() + "#Login"
      << "";
  QTest::newRow("failure without code")
      << QByteArray("\r\nerror: Unable to connect to the server!\r\n")
      << "Unable to connect to the server!"
      << "" << api_doc_page() << manual_page() << "";
  // The reason carries markup on purpose: the dialog has to show "<b>" as typed instead of
  // printing the word in bold.
  QTest::newRow("failure with its reason")
      << QByteArray("\r\nerror: Unable to connect to the server!\r\n")
      << "Unable to connect to the server!"
      << "" << api_doc_page() << manual_page()
      << "certificate for localhost not trusted: <b>self-signed</b> certificate";
}

// show_api_error returns only after the dialog has closed, so the checks run inside its modal
// loop, from the when_modal callback. A failed check there leaves just the callback; when_modal
// then closes the dialog and the test goes on to its last checks.
void tst_api_error::dialog_shows_record_and_opens_links() {
  QFETCH(QByteArray, output);
  QFETCH(QString, message);
  QFETCH(QString, code_label);
  QFETCH(QString, doc_link);
  QFETCH(QString, manual_link);
  QFETCH(QString, reason);
  opened_.clear();

  bool seen = false;
  // Has to be started before the dialog is shown and kept in a variable: the watch ends when the
  // timer is destroyed.
  const auto watch = when_modal<ErrorDialog>([&](ErrorDialog* d) {
    seen = true;
    QCOMPARE(d, dialog_);
    QCOMPARE(d->windowTitle(), QStringLiteral("Error"));
    QCOMPARE(find_control<QLabel>(d, "StaticText1")->text(), message);
    // A screen reader hears the message itself.
    QAccessibleInterface* text =
        QAccessible::queryAccessibleInterface(find_control<QLabel>(d, "StaticText1"));
    QVERIFY(text);
    QCOMPARE(text->text(QAccessible::Name), message);
    // The details line under the message: the tool's words as plain text, read out by its text.
    auto* details = find_control<QLabel>(d, "lbl_reason");
    // Checked in both directions, since the dialog is reused and has to hide the line again when a
    // record has no reason.
    QCOMPARE(details->isVisible(), !reason.isEmpty());
    if (!reason.isEmpty()) {
      QCOMPARE(details->text(), "Details: " + reason);
      // With QLabel's default format, text that looks like markup would be rendered as rich text.
      QCOMPARE(details->textFormat(), Qt::PlainText);
      QAccessibleInterface* line = QAccessible::queryAccessibleInterface(details);
      QVERIFY(line);
      QCOMPARE(line->text(QAccessible::Name), "Details: " + reason);
    }
    QCOMPARE(find_control<QLabel>(d, "Label1")->isVisible(), !code_label.isEmpty());
    if (!code_label.isEmpty()) {
      QCOMPARE(find_control<QLabel>(d, "Label1")->text(), code_label);
      QCOMPARE(find_control<QLabel>(d, "Label1")->toolTip(), doc_link);
      // The code's link is opened with the mouse and the manual's link below with the space bar,
      // so both ways of using a link label are covered.
      QTest::mouseClick(find_control<QLabel>(d, "Label1"), Qt::LeftButton);
    }
    QVERIFY(find_control<QLabel>(d, "Label2")->isVisible());
    QCOMPARE(find_control<QLabel>(d, "Label2")->toolTip(), manual_link);
    find_control<QLabel>(d, "Label2")->setFocus();
    QTest::keyClick(find_control<QLabel>(d, "Label2"), Qt::Key_Space);
    // Ends the modal loop, so it has to stay the last step of the callback.
    find_control<QPushButton>(d, "btn_ok")->click();
  });
  api_error error;
  ::read_api_error(OutputLines::from_bytes(output), error);
  // The output of the row holds no reason, so it is put into the record by hand, after the reading
  // that fills the other fields.
  error.reason = reason;
  show_api_error(dialog_, error);
  QVERIFY(seen);
  QVERIFY(!dialog_->isVisible());
  // Label1 is clicked before Label2, so the documentation comes first: "fault with code" expects
  // two addresses, the rows without a code just the manual. Comparing whole lists also catches a
  // link that opens twice.
  QStringList expected;
  if (!code_label.isEmpty()) expected << doc_link;
  expected << manual_link;
  QCOMPARE(opened_, expected);
}

void tst_api_error::without_show_no_dialog() {
  // The run layer only reads; showing is the window's.
  QVERIFY(OutputLines::from_bytes("error: x\r\ncode: 1\r\n").has_error());
  QVERIFY(!OutputLines::from_bytes("status: 100\r\n").has_error());
  // The dialog has existed since initTestCase, so asking an output for its failure could have
  // shown it; it must stay hidden until show_api_error is called.
  QVERIFY(!dialog_->isVisible());
}

// Creates the QApplication before the suite runs, which the dialog needs as a widget. The moc file
// is included below because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(tst_api_error)
#include "tst_api_error.moc"
