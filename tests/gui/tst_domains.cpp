// The domain tab and its two record dialogs against the provider sandbox, with the real
// tarncli: the list, loading an order, creating, changing and deleting DNS records and
// redirects, faults, refused values, and one record per double Enter.

#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <stdexcept>

#include "demo_account.h"
#include "gui_test_helpers.h"
#include "tarnwick/dialogs/dns_record_dialog.h"
#include "tarnwick/dialogs/error_dialog.h"
#include "tarnwick/dialogs/loading_dialog.h"
#include "tarnwick/dialogs/redirect_record_dialog.h"
#include "tarnwick/pages/domains_page.h"
#include "tarnwick/pages/support_page.h"
#include "tarnwick/tool/argument_string.h"
#include "tarnwick/tool/tool_session.h"
#include "tarnwick/widgets/wait_overlay.h"

namespace {

using params_list = std::vector<std::pair<std::string, std::string>>;

// Catches the next error dialog: its message, after which it is closed.
struct error_seen {
  // Stays false when no error dialog came up, so tests can also check that none did.
  bool shown = false;
  // Empty until a dialog was caught.
  QString message;
  // The watch lasts as long as this struct. Destroying the struct destroys the timer too, so the
  // handler cannot write to it afterwards.
  std::unique_ptr<QTimer> watch;
};
// The struct lives on the heap because the handler fills it later through s: moving the unique_ptr
// to the caller leaves that address unchanged. The caller has to keep the result in a variable
// until the dialog has appeared, as a dropped result ends the watch at once.
std::unique_ptr<error_seen> catch_error_dialog() {
  auto seen = std::make_unique<error_seen>();
  error_seen* s = seen.get();
  seen->watch = when_modal<ErrorDialog>([s](ErrorDialog* dialog) {
    s->shown = true;
    s->message = find_control<QLabel>(dialog, "StaticText1")->text();
    // Comes after the text has been copied, since the click closes the dialog.
    find_control<QPushButton>(dialog, "btn_ok")->click();
  });
  return seen;
}

// A cell without an item gives an empty string, so the list has one entry for each column and can
// be compared as a whole.
QStringList row_texts(const QTableWidget* grid, int row) {
  QStringList texts;
  for (int c = 0; c < grid->columnCount(); ++c)
    texts << (grid->item(row, c) ? grid->item(row, c)->text() : QString());
  return texts;
}

// Gives the first row whose cell equals the text exactly, or -1 when there is none. Cells without
// an item are passed over.
int row_of(const QTableWidget* grid, int column, const QString& text) {
  for (int r = 0; r < grid->rowCount(); ++r)
    if (grid->item(r, column) && grid->item(r, column)->text() == text) return r;
  return -1;
}

}  // namespace

// Drives a DomainsPage through its controls and checks the outcome on three sides: the calls the
// sandbox received, the page's own record lists and the texts in the grids. Modal dialogs and
// message boxes open while a test waits, so their watchers are set up before the click or key that
// opens them, and each watcher stays in a variable until its step is over. After each action
// tool_idle is waited for before results are read.
class tst_domains : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  // Qt Test runs init before and cleanup after each test function, and again for each data row, so
  // no test sees the page of another.
  void init();
  void cleanup();

  void status_texts_data();
  void status_texts();
  void record_names_data();
  void record_names();
  void list_shows_orders_with_status();
  void selecting_order_fills_grids_and_boxes();
  void order_not_ready_disables_record_buttons();
  void create_needs_a_selected_order();
  void dns_create_adds_row_with_answered_id();
  void dns_change_replaces_row_and_keeps_name();
  void dns_delete_asks_first_data();
  void dns_delete_asks_first();
  void dns_fault_keeps_dialog_open_with_input();
  void lost_answer_of_a_change_closes_the_dialog_and_reloads();
  void failed_delete_keeps_record();
  void failed_loads_data();
  void failed_loads();
  void typed_values_checked_before_sending_data();
  void typed_values_checked_before_sending();
  void double_enter_and_double_click_create_one_record_data();
  void double_enter_and_double_click_create_one_record();
  void enter_on_abort_does_not_save();
  void redirect_create_frame_with_defaults();
  void redirect_create_header_302();
  void redirect_change_frame_with_bare_favicon();
  void redirect_delete_by_key();
  void keyboard_and_screen_reader_access();
  void main_window_shows_domains_after_reload();

 private:
  // Selects the row of `order_id` in the domain list, which loads that order.
  void select_order(const QString& order_id);

  // Started once for the whole case; init resets only its sandbox.
  demo_account account_;
  std::unique_ptr<QWidget> window_;
  // Owned by window_ as its parent, so this pointer is valid only between init and cleanup.
  DomainsPage* page_ = nullptr;
  // Outlives the pages, which reach it through the plain pointer in context_.
  std::unique_ptr<LoadingDialog> loading_;
  // What the page runs with: the tool runs kept for the whole case (as a window keeps them) and
  // the loading dialog; no overlay, and errors in a passing dialog.
  RunContext context_;
};

void tst_domains::initTestCase() {
  // A failed start arrives as a text, which becomes the message of the check below; an empty text
  // means the account is running.
  const QString failed = failure_of([this] { account_.start(); });
  QVERIFY2(failed.isEmpty(), qPrintable(failed));
  loading_ = std::make_unique<LoadingDialog>();
  // The overlay is not named here and so keeps its default, which is why failed_loads tests that
  // pointer before using it.
  context_ = {.tools = new ToolRuns(QCoreApplication::instance()), .loading = loading_.get()};
}

void tst_domains::cleanupTestCase() {
  loading_.reset();
  // The application is the parent, but the runs are to end before the account stops. Deleting a
  // child by hand takes it off its parent's list, so the application does not delete it a second
  // time.
  delete context_.tools;
  account_.stop();
}

void tst_domains::init() {
  // Tests change records and set fault switches, and failed_loads leaves http500 switched on.
  // Without the reset, expected values such as 10 DNS records or the new id 500900 would depend on
  // the tests run before.
  account_.sandbox().reset();
  window_ = std::make_unique<QWidget>();
  window_->resize(934, 586);
  page_ = new DomainsPage(context_, window_.get());
  (new QVBoxLayout(window_.get()))->addWidget(page_);
  window_->show();
  // Focus, key presses and isVisible() work as for a user only once the window is really on the
  // screen.
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  page_->load_list();
  QVERIFY(tool_idle());
  // The demo account has the orders 3101, 3102 and 3103. If a check in init fails, Qt Test does
  // not run the test function, so tests can count on these three rows.
  QCOMPARE(find_control<QTableWidget>(page_, "sgrid_dom_list")->rowCount(), 3);
}

void tst_domains::cleanup() {
  // Cleared first, because destroying the window deletes the page with it.
  page_ = nullptr;
  window_.reset();
}

void tst_domains::select_order(const QString& order_id) {
  QTableWidget* domain_list_grid = find_control<QTableWidget>(page_, "sgrid_dom_list");
  // A list cell holds id, domain and status on lines parted by "\r\n". The id is compared together
  // with the break behind it, so 3101 would not match a longer id such as 31015.
  for (int r = 0; r < domain_list_grid->rowCount(); ++r)
    if (domain_list_grid->item(r, 0)->text().startsWith(order_id + "\r\n")) {
      // Selecting the row is enough to make the page load the order; nothing has to be clicked.
      domain_list_grid->selectRow(r);
      QVERIFY(tool_idle());
      QVERIFY(!loading_->isVisible());  // closed at 100 %
      // Without a selection this compares "none" with the id, which gives a readable failure.
      QCOMPARE(page_->selected_order_id().value_or("none"), order_id);
      return;
    }
  // Reached only when no row matched, since a match returns from inside the loop.
  QFAIL(qPrintable("no order " + order_id));
}

// A code in the table gives its words, and other input gives "unknown" with the code as received
// in brackets, so the user still sees what the provider sent.
void tst_domains::status_texts_data() {
  QTest::addColumn<QString>("code");
  QTest::addColumn<QString>("text");
  QTest::newRow("1") << "1"
                     << "ready";
  QTest::newRow("3") << "3"
                     << "in process";
  QTest::newRow("11") << "11"
                      << "transfer in process";
  QTest::newRow("12") << "12"
                      << "waiting";
  QTest::newRow("code outside the table") << "7"
                                          << "unknown (7)";
  // Starts with the known code 1 but is not equal to it: the whole text has to match, not a number
  // at its start.
  QTest::newRow("not a whole number") << "1x"
                                      << "unknown (1x)";
  QTest::newRow("empty") << ""
                         << "unknown ()";
}

void tst_domains::status_texts() {
  QFETCH(QString, code);
  QFETCH(QString, text);
  QCOMPARE(domain_status_text(code), text);
}

// A record's subdomain field and back to its full name.
void tst_domains::record_names_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("subdomain");
  QTest::newRow("one label") << "www.example.com"
                             << "www";
  QTest::newRow("two labels") << "a.b.example.com"
                              << "a.b";
  // An empty field stands for the domain itself, without a leading dot in the full name.
  QTest::newRow("the domain itself") << "example.com"
                                     << "";
  QTest::newRow("wildcard") << "*.example.com"
                            << "*";
}

// Runs each row in both directions, so the two functions stay the inverse of each other:
// "a.b.example.com" gives "a.b", and "a.b" gives "a.b.example.com" again.
void tst_domains::record_names() {
  QFETCH(QString, name);
  QFETCH(QString, subdomain);
  QCOMPARE(subdomain_of(name, "example.com"), subdomain);
  QCOMPARE(full_record_name(subdomain, "example.com"), name);
  // Only a whole label before the domain counts.
  QCOMPARE(subdomain_of("myexample.com", "example.com"), QStringLiteral("myexample.com"));
}

void tst_domains::list_shows_orders_with_status() {
  const QTableWidget* list = find_control<QTableWidget>(page_, "sgrid_dom_list");
  QCOMPARE(list->item(0, 0)->text(),
           QStringLiteral("3101\r\nsonnenschein-hosting.example\r\nready"));
  // A name in its ASCII form is followed by the readable form in brackets; the plain name in row 0
  // stands alone.
  QCOMPARE(list->item(1, 0)->text(),
           QStringLiteral("3102\r\nxn--mller-bckerei-hfb76a.example (müller-bäckerei.example)"
                          "\r\nready"));
  QCOMPARE(list->item(2, 0)->text(),
           QStringLiteral("3103\r\ntarnwick-umzug.example\r\ntransfer in process"));
  QCOMPARE(list->rowHeight(0), 60);
  QCOMPARE(page_->domain_orders().size(), size_t(3));
  // The page's orders are in the order of the rows, so a row number can serve as index into them.
  QCOMPARE(page_->domain_orders()[2].order_id, QStringLiteral("3103"));
  QVERIFY(page_->has_entries());
  // Loading the list selects nothing, and the domain id is known only after an order has been
  // selected.
  QVERIFY(!page_->selected_domain_id());

  // A customer without domain orders: an empty list, and nothing selected.
  account_.log_in_as("empty");
  page_->load_list();
  QVERIFY(tool_idle());
  // Put back before the checks below, because a failed check leaves the function and the later
  // tests need the demo account.
  account_.log_in_as("demo");
  QCOMPARE(list->rowCount(), 0);
  QVERIFY(!page_->has_entries());
}

void tst_domains::selecting_order_fills_grids_and_boxes() {
  // Forgets the calls made by init, so that the counts below cover this selection alone.
  account_.sandbox().clear_calls();
  select_order("3101");
  QVERIFY(find_control<QPushButton>(page_, "btn_dom_dns_cr")->isEnabled());
  QVERIFY(find_control<QPushButton>(page_, "btn_dom_red")->isEnabled());
  // Order id and domain id are different keys. The details are asked for with order 3101 and give
  // domain 8801, and the two record lists are then asked for with 8801.
  QCOMPARE(page_->selected_domain_id().value_or("none"), QStringLiteral("8801"));
  QCOMPARE(page_->order_details().domain_id, QStringLiteral("8801"));
  QCOMPARE(page_->order_details().order_status, QStringLiteral("1"));
  QCOMPARE(page_->order_details().domain_name_idn, QStringLiteral("sonnenschein-hosting.example"));
  QComboBox* redirect_domain_box = find_control<QComboBox>(page_, "cb_dom_red");
  QComboBox* dns_domain_box = find_control<QComboBox>(page_, "cb_dom_dname");
  // Both record pages offer the one domain of the selected order, already chosen.
  for (const QComboBox* box : {redirect_domain_box, dns_domain_box}) {
    QCOMPARE(box->count(), 1);
    QCOMPARE(box->currentText(), QStringLiteral("sonnenschein-hosting.example"));
  }

  const QTableWidget* dns = find_control<QTableWidget>(page_, "sgrid_dom_dns");
  QCOMPARE(dns->rowCount(), 10);
  QCOMPARE(dns->horizontalHeaderItem(2)->text(), QStringLiteral("Content"));
  // Only lower limits are checked, as the exact widths depend on the font of the platform.
  QVERIFY(dns->columnWidth(0) >= 60);
  QVERIFY(dns->columnWidth(1) >= 50);
  // A narrow column cuts long contents off, so the tooltip repeats the whole text.
  QCOMPARE(dns->item(6, 2)->toolTip(), dns->item(6, 2)->text());
  // The columns are name, type, content, TTL and priority; "@" stands for the domain itself.
  QCOMPARE(row_texts(dns, 3),
           (QStringList{"@", "MX", "mail.sonnenschein-hosting.example", "86400", "10"}));
  // The name relative to the domain, the full name in the tooltip and for screen readers.
  QCOMPARE(dns->item(3, 0)->toolTip(), QStringLiteral("sonnenschein-hosting.example"));
  QCOMPARE(dns->item(3, 0)->data(Qt::AccessibleTextRole).toString(),
           QStringLiteral("sonnenschein-hosting.example"));
  // The ampersand, angle brackets, dash and umlauts show that the text is neither escaped nor
  // garbled on its way from the provider to the grid.
  QCOMPARE(row_texts(dns, 8)[2], QStringLiteral("Tom & Jerry <ops> – Büro Nürnberg"));
  const QTableWidget* redirects = find_control<QTableWidget>(page_, "sgrid_dom_redirect");
  QCOMPARE(redirects->rowCount(), 3);
  QCOMPARE(redirects->horizontalHeaderItem(0)->text(), QStringLiteral("Your subdomain"));
  // The columns here are subdomain, target address, kind and status code. The ampersand in the
  // address has to arrive unchanged as well.
  QCOMPARE(row_texts(redirects, 0),
           (QStringList{"shop", "https://shop.example.net/sonnenschein?ref=tarn&lang=de",
                        "Headerredirect", "301"}));
  QCOMPARE(redirects->item(0, 0)->toolTip(), QStringLiteral("shop.sonnenschein-hosting.example"));
  QVERIFY(dns->rowHeight(0) >= 20);

  // Each of the three reads must have run once; a selection handled twice would give a size of 2.
  const auto details = account_.calls_of("domain.get_domain_order_details");
  QCOMPARE(details.size(), size_t(1));
  QCOMPARE(command_params(details[0]), (params_list{{"order_id", "3101"}}));
  for (const char* method :
       {"domain.redirect_get_active_records", "domain.dns_get_active_records"}) {
    const auto calls = account_.calls_of(method);
    QCOMPARE(calls.size(), size_t(1));
    QCOMPARE(command_params(calls[0]), (params_list{{"domain_id", "8801"}}));
  }

  // The same row again runs nothing; another order replaces everything.
  account_.sandbox().clear_calls();
  QTableWidget* domain_list_grid = find_control<QTableWidget>(page_, "sgrid_dom_list");
  domain_list_grid->selectRow(0);
  QVERIFY(tool_idle());
  QVERIFY(account_.sandbox().calls().empty());
  // This order has 5 DNS records and 1 redirect against 10 and 3 before, so rows left over from
  // the first order would show in the counts.
  select_order("3102");
  QCOMPARE(dns_domain_box->currentText(),
           QStringLiteral("xn--mller-bckerei-hfb76a.example (müller-bäckerei.example)"));
  QCOMPARE(dns->rowCount(), 5);
  QCOMPARE(redirects->rowCount(), 1);

  // A reload empties everything.
  page_->clear();
  QVERIFY(!page_->selected_order_id());
  QCOMPARE(domain_list_grid->rowCount(), 0);
  QCOMPARE(dns->rowCount(), 0);
  // A cleared box keeps one blank entry, so its count is still 1 while its text is empty.
  QCOMPARE(redirect_domain_box->count(), 1);
  QCOMPARE(redirect_domain_box->currentText(), QString());
}

// An order that is not ready (transfer in process) takes no record changes: every record
// button is disabled, the pages say why in one line, and no record dialog opens, not even
// through the keys of the grids. A ready order has no such line.
void tst_domains::order_not_ready_disables_record_buttons() {
  const char* buttons[] = {"btn_dom_dns_cr", "btn_dom_dns_ch", "btn_dom_dns_del",
                           "btn_dom_red",    "btn_dom_red_ch", "btn_dom_red_del"};
  // Order 3103 is the one in transfer, so its status is not "ready".
  select_order("3103");
  for (const char* name : buttons)
    QVERIFY2(!find_control<QPushButton>(page_, name)->isEnabled(), name);
  const QString why = QStringLiteral(
      "This order is not ready (transfer in process): its records cannot be changed yet.");
  for (const char* name : {"lbl_dom_dns_state", "lbl_dom_red_state"}) {
    const QLabel* label = find_control<QLabel>(page_, name);
    // isHidden() asks only about the label itself. isVisible() would also be false for a label on
    // a tab that is not in front, and the two labels are on different tabs.
    QVERIFY2(!label->isHidden(), name);
    QCOMPARE(label->text(), why);
  }
  bool opened = false;
  // Takes note of a modal dialog of any class without answering it, so the flag has to stay false.
  const auto watch = when_modal<QDialog>([&](QDialog*) { opened = true; });
  // Calls the page's methods directly, because click() on a disabled button does nothing: the
  // methods themselves have to refuse as well.
  page_->create_dns_record();
  page_->create_redirect_record();
  QVERIFY(tool_idle());
  QVERIFY(!opened);

  // Going on to a ready order shows that the lock follows the selected order and is lifted again.
  select_order("3101");
  for (const char* name : buttons)
    QVERIFY2(find_control<QPushButton>(page_, name)->isEnabled(), name);
  QVERIFY(find_control<QLabel>(page_, "lbl_dom_dns_state")->isHidden());
}

void tst_domains::create_needs_a_selected_order() {
  // "Create" is disabled until an order's details are loaded.
  QPushButton* create_dns_button = find_control<QPushButton>(page_, "btn_dom_dns_cr");
  QVERIFY(!create_dns_button->isEnabled());
  QPushButton* create_redirect_button = find_control<QPushButton>(page_, "btn_dom_red");
  QVERIFY(!create_redirect_button->isEnabled());
  bool opened = false;
  const auto watch = when_modal<QDialog>([&](QDialog*) { opened = true; });
  create_dns_button->click();
  QVERIFY(tool_idle());
  create_redirect_button->click();
  QVERIFY(tool_idle());
  // A dialog might be opened by an event still in the queue, so the event loop gets 50 ms before
  // the flag is read.
  QTest::qWait(50);
  QVERIFY(!opened);
  // Change and delete need a record.
  find_control<QPushButton>(page_, "btn_dom_dns_ch")->click();
  QVERIFY(tool_idle());
  find_control<QPushButton>(page_, "btn_dom_dns_del")->click();
  QVERIFY(tool_idle());
  QTest::qWait(50);
  QVERIFY(!opened);
}

void tst_domains::dns_create_adds_row_with_answered_id() {
  select_order("3101");
  account_.sandbox().clear_calls();
  // Both watchers are set up before the click, because the record dialog and the success message
  // after it open while the test is waiting.
  const auto box = answer_message_box(QMessageBox::Ok);
  const auto watch = when_modal<DnsRecordDialog>([](DnsRecordDialog* dialog) {
    QComboBox* type_box = find_control<QComboBox>(dialog, "cb_type");
    // For a new record type and name can be chosen; the change test expects both to be locked.
    QVERIFY(type_box->isEnabled());
    QLineEdit* name_edit = find_control<QLineEdit>(dialog, "edit_dom_resv");
    QVERIFY(!name_edit->isReadOnly());
    QCOMPARE(type_box->currentText(), QStringLiteral("A"));
    name_edit->setText("mail2");
    // Finds the entry by its text, so the test does not depend on the order of the types in the
    // box.
    type_box->setCurrentIndex(type_box->findText("MX"));
    find_control<QLineEdit>(dialog, "edit_dom_target")->setText("mx3.backup-dienst.example");
    find_control<QLineEdit>(dialog, "edit_dom_ttl")->setText("86400");
    QLineEdit* priority_edit = find_control<QLineEdit>(dialog, "edit_dom_prio");
    priority_edit->setText("30");
    // Return in an input field has to save like the Save button, which the second create below
    // uses.
    QTest::keyClick(priority_edit, Qt::Key_Return);
    QVERIFY(tool_idle());
  });
  QPushButton* create_dns_button = find_control<QPushButton>(page_, "btn_dom_dns_cr");
  create_dns_button->click();
  QVERIFY(tool_idle());
  QVERIFY(box->shown);
  QCOMPARE(box->text, QStringLiteral("DNS record successfully created!"));

  const auto created = account_.calls_of("domain.dns_create_record");
  QCOMPARE(created.size(), size_t(1));
  // Compares a list of pairs, so the order of the parameters counts as well as their values: the
  // priority goes before the TTL, though the dialog has them the other way round.
  QCOMPARE(command_params(created[0]),
           (params_list{{"domain_id", "8801"},
                        {"dns_record_subdomain", "mail2"},
                        {"dns_record_type", "MX"},
                        {"dns_record_value", "mx3.backup-dienst.example"},
                        {"dns_record_prio", "30"},
                        {"dns_record_ttl", "86400"}}));
  QCOMPARE(page_->dns_records().size(), size_t(11));
  // The id is known only from the answer to the create call, so finding it here shows that the
  // page took it from there.
  QCOMPARE(page_->dns_records().back().id, QStringLiteral("500900"));
  // The new record is added at the end: ten rows before, so it stands at index 10. The grid shows
  // its name without the domain.
  QCOMPARE(row_texts(find_control<QTableWidget>(page_, "sgrid_dom_dns"), 10),
           (QStringList{"mail2", "MX", "mx3.backup-dienst.example", "86400", "30"}));
  // Nothing reloaded after the change.
  QVERIFY(account_.calls_of("domain.dns_get_active_records").empty());

  // An empty subdomain names the domain itself.
  const auto again = answer_message_box(QMessageBox::Ok);
  const auto watch2 = when_modal<DnsRecordDialog>([](DnsRecordDialog* dialog) {
    // Nothing of the last use.
    QVERIFY(find_control<QLineEdit>(dialog, "edit_dom_resv")->text().isEmpty());
    find_control<QLineEdit>(dialog, "edit_dom_target")->setText("198.51.100.99");
    find_control<QLineEdit>(dialog, "edit_dom_ttl")->setText("86400");
    find_control<QPushButton>(dialog, "btn_save")->click();
    QVERIFY(tool_idle());
  });
  create_dns_button->click();
  QVERIFY(tool_idle());
  // The page keeps the full name, although the call below carries an empty subdomain.
  QCOMPARE(page_->dns_records().back().name, QStringLiteral("sonnenschein-hosting.example"));
  // An empty value differs from a missing one: the parameter has to be sent with nothing in it,
  // whereas an optional without a value would mean it was left out.
  QCOMPARE(call_param(account_.calls_of("domain.dns_create_record").back(), "dns_record_subdomain"),
           std::optional<std::string>(""));
}

void tst_domains::dns_change_replaces_row_and_keeps_name() {
  select_order("3101");
  QTableWidget* dns_grid = find_control<QTableWidget>(page_, "sgrid_dom_dns");
  const int row = row_of(dns_grid, 2, "2001:db8:1:4711::2");  // www AAAA
  QVERIFY(row >= 0);
  dns_grid->selectRow(row);
  QVERIFY(tool_idle());
  // The key press further down acts as it would for a user only with the grid focused.
  dns_grid->setFocus();
  account_.sandbox().clear_calls();
  const auto box = answer_message_box(QMessageBox::Ok);
  const auto watch = when_modal<DnsRecordDialog>([](DnsRecordDialog* dialog) {
    QLineEdit* name_edit = find_control<QLineEdit>(dialog, "edit_dom_resv");
    QCOMPARE(name_edit->text(), QStringLiteral("www"));
    // Name and type are locked because the update call carries neither of them: it sends the
    // record id with the new content, priority and TTL.
    QVERIFY(name_edit->isReadOnly());
    QComboBox* type_box = find_control<QComboBox>(dialog, "cb_type");
    QVERIFY(!type_box->isEnabled());
    QCOMPARE(type_box->currentText(), QStringLiteral("AAAA"));
    QLineEdit* ttl_edit = find_control<QLineEdit>(dialog, "edit_dom_ttl");
    QCOMPARE(ttl_edit->text(), QStringLiteral("86400"));
    find_control<QLineEdit>(dialog, "edit_dom_target")->setText("2001:db8:1:4711::9");
    ttl_edit->setText("43200");
    find_control<QPushButton>(dialog, "btn_save")->click();
    QVERIFY(tool_idle());
  });
  // Enter on the focused grid opens the change.
  QTest::keyClick(dns_grid, Qt::Key_Return);
  QVERIFY(tool_idle());
  QCOMPARE(box->text, QStringLiteral("DNS record successfully changed!"));
  const auto updated = account_.calls_of("domain.dns_update_record");
  QCOMPARE(updated.size(), size_t(1));
  // An AAAA record has no priority; the parameter is still sent, with an empty value.
  QCOMPARE(command_params(updated[0]), (params_list{{"dns_record_id", "500103"},
                                                    {"dns_record_value", "2001:db8:1:4711::9"},
                                                    {"dns_record_prio", ""},
                                                    {"dns_record_ttl", "43200"}}));
  QCOMPARE(page_->dns_records().size(), size_t(10));
  // The changed record stays in its old row instead of moving to the end, and the row stays
  // current, so the user can go on from there.
  QCOMPARE(row_texts(dns_grid, row),
           (QStringList{"www", "AAAA", "2001:db8:1:4711::9", "43200", ""}));
  QCOMPARE(dns_grid->currentRow(), row);

  // A double click opens it too: the name of the domain itself gives an empty subdomain field.
  const int apex = row_of(dns_grid, 2, "198.51.100.23");
  // Starts as "-" so that an empty text later proves that the handler ran and read an empty field.
  QString subdomain = "-";
  const auto watch2 = when_modal<DnsRecordDialog>([&](DnsRecordDialog* dialog) {
    subdomain = find_control<QLineEdit>(dialog, "edit_dom_resv")->text();
    QTest::keyClick(find_control<QLineEdit>(dialog, "edit_dom_target"), Qt::Key_Escape);
  });
  dns_grid->selectRow(apex);
  QVERIFY(tool_idle());
  // The grid's double click, as the view reports it.
  emit dns_grid->cellDoubleClicked(apex, 0);
  // Keeps the event loop running until the handler has replaced the "-", or fails after a time
  // limit.
  QTRY_COMPARE(subdomain, QString());
  QCOMPARE(account_.calls_of("domain.dns_update_record").size(),
           size_t(1));  // Escape sends nothing
}

void tst_domains::dns_delete_asks_first_data() {
  QTest::addColumn<bool>("yes");
  QTest::addColumn<bool>("by_key");
  // The answer No is the case in which nothing may be sent; the two Yes rows show that button and
  // key lead to the same delete.
  QTest::newRow("button, answered No") << false << false;
  QTest::newRow("button, answered Yes") << true << false;
  QTest::newRow("Delete key, answered Yes") << true << true;
}

void tst_domains::dns_delete_asks_first() {
  QFETCH(bool, yes);
  QFETCH(bool, by_key);
  select_order("3101");
  QTableWidget* dns_grid = find_control<QTableWidget>(page_, "sgrid_dom_dns");
  dns_grid->selectRow(1);
  QVERIFY(tool_idle());
  account_.sandbox().clear_calls();

  auto question = answer_message_box(yes ? QMessageBox::Yes : QMessageBox::No);
  // The success message comes after the question has been answered.
  std::unique_ptr<message_box_seen> done;
  // Set up at the same time, either watcher might answer the question. This timer therefore looks
  // every 5 ms whether the question was shown and only then creates the second watcher, once. It
  // is declared after the variables its handler uses, so it is destroyed before them and cannot
  // fire on them afterwards.
  QTimer later;
  QObject::connect(&later, &QTimer::timeout, [&] {
    if (question->shown && !done) done = answer_message_box(QMessageBox::Ok);
  });
  later.start(5);
  if (by_key) {
    // The Delete key belongs to the grid, so the grid needs the focus first.
    dns_grid->setFocus();
    QTest::keyClick(dns_grid, Qt::Key_Delete);
    QVERIFY(tool_idle());
  } else {
    find_control<QPushButton>(page_, "btn_dom_dns_del")->click();
    QVERIFY(tool_idle());
  }
  QVERIFY(question->shown);
  QCOMPARE(question->title, QStringLiteral("Question"));
  QCOMPARE(question->text, QStringLiteral("Do you really want to delete the record?"));
  const auto deleted = account_.calls_of("domain.dns_delete_record");
  if (!yes) {
    QVERIFY(deleted.empty());
    QCOMPARE(dns_grid->rowCount(), 10);
    // After a No there is no success message, so waiting for one below would only run into the
    // time limit.
    return;
  }
  QCOMPARE(deleted.size(), size_t(1));
  // Row 1 holds the record 500102, and its id is all the call needs.
  QCOMPARE(command_params(deleted[0]), (params_list{{"dns_record_id", "500102"}}));
  // The tool can be idle before the message has been answered, so the check is repeated until it
  // has.
  QTRY_VERIFY(done && done->shown);
  QCOMPARE(done->text, QStringLiteral("DNS record succesfully deleted!"));
  QCOMPARE(dns_grid->rowCount(), 9);
  QCOMPARE(page_->dns_records()[1].id, QStringLiteral("500103"));  // the ones behind move up
}

void tst_domains::dns_fault_keeps_dialog_open_with_input() {
  select_order("3101");
  QTableWidget* dns_grid = find_control<QTableWidget>(page_, "sgrid_dom_dns");
  dns_grid->selectRow(0);
  QVERIFY(tool_idle());
  const auto error = catch_error_dialog();
  QStringList after;
  const auto watch = when_modal<DnsRecordDialog>([&](DnsRecordDialog* dialog) {
    QLineEdit* ttl_edit = find_control<QLineEdit>(dialog, "edit_dom_ttl");
    ttl_edit->setText("600");
    find_control<QPushButton>(dialog, "btn_save")->click();
    QVERIFY(tool_idle());
    // Filled only while the dialog is still open: had the refused save closed it, the list would
    // stay empty and its comparison below would fail.
    if (dialog->isVisible())
      after << find_control<QLineEdit>(dialog, "edit_dom_resv")->text()
            << find_control<QLineEdit>(dialog, "edit_dom_target")->text() << ttl_edit->text();
    // A refused save leaves the dialog open, so the test has to close it itself.
    find_control<QPushButton>(dialog, "btn_abort")->click();
    QVERIFY(tool_idle());
  });
  find_control<QPushButton>(page_, "btn_dom_dns_ch")->click();
  QVERIFY(tool_idle());
  QVERIFY(error->shown);
  QCOMPARE(error->message, QStringLiteral("The given TTL is to low! It should be at least 43200."));
  // The subdomain is empty because this record belongs to the domain itself; the refused 600 is
  // still in its field and can be corrected.
  QCOMPARE(after, (QStringList{"", "198.51.100.23", "600"}));
  // The page and its grid take over a new TTL only after the provider has accepted it, so both
  // still have 86400.
  QCOMPARE(page_->dns_records()[0].ttl, QStringLiteral("86400"));
  QCOMPARE(row_texts(dns_grid, 0)[3], QStringLiteral("86400"));
}

// The provider made the record but its answer was lost on the way: the window says so, closes the
// dialog (a second Save would make a second record) and reads the order anew, which shows the
// record that was made.
void tst_domains::lost_answer_of_a_change_closes_the_dialog_and_reloads() {
  select_order("3101");
  // The switch is given the create call only, so the reload that follows gets its answers.
  account_.sandbox().set_switch("lose_answer", "domain.dns_create_record");
  account_.sandbox().clear_calls();
  const auto error = catch_error_dialog();
  // Starts as true, so the check below also fails if the dialog never came up.
  bool open_after_save = true;
  const auto watch = when_modal<DnsRecordDialog>([&](DnsRecordDialog* dialog) {
    find_control<QLineEdit>(dialog, "edit_dom_resv")->setText("lost");
    find_control<QLineEdit>(dialog, "edit_dom_target")->setText("192.0.2.99");
    find_control<QLineEdit>(dialog, "edit_dom_ttl")->setText("86400");
    find_control<QPushButton>(dialog, "btn_save")->click();
    QVERIFY(tool_idle());
    open_after_save = dialog->isVisible();
    if (open_after_save) find_control<QPushButton>(dialog, "btn_abort")->click();
  });
  find_control<QPushButton>(page_, "btn_dom_dns_cr")->click();
  QVERIFY(tool_idle());
  // Switched off before the checks, as a failed one would leave the function.
  account_.sandbox().set_switch("lose_answer", "");
  QVERIFY(error->shown);
  QCOMPARE(error->message, QStringLiteral("The connection ended after the change was sent; it may "
                                          "have been made. Reload to see."));
  QVERIFY(!open_after_save);
  // The call is not repeated by itself, because it may have been carried out already. The single
  // read of the records afterwards finds the new one: 10 before and 11 now.
  QCOMPARE(account_.calls_of("domain.dns_create_record").size(), size_t(1));
  QCOMPARE(account_.calls_of("domain.dns_get_active_records").size(), size_t(1));
  QCOMPARE(page_->dns_records().size(), size_t(11));
  QCOMPARE(page_->dns_records().back().name, QStringLiteral("lost.sonnenschein-hosting.example"));
}

// The record was deleted elsewhere meanwhile: the API's refusal is shown and the row stays.
void tst_domains::failed_delete_keeps_record() {
  select_order("3101");
  // Deletes the record by a tool run of its own, past the page, which still has 500101 in its row
  // 0.
  const tool_result elsewhere =
      run_program({tarncli_path(), "domain.dns_delete_record", "'dns_record_id'=>'500101';",
                   settings_arguments().text().toStdString()});
  // Makes sure that the record is really gone; otherwise the refusal expected below could not come
  // about.
  QVERIFY2(elsewhere.out.find("status: 100") != std::string::npos, elsewhere.out.c_str());
  QTableWidget* dns_grid = find_control<QTableWidget>(page_, "sgrid_dom_dns");
  dns_grid->selectRow(0);
  QVERIFY(tool_idle());
  const auto question = answer_message_box(QMessageBox::Yes);
  std::unique_ptr<error_seen> error;
  // As in the delete test, the second watcher is created only once the question was shown; here an
  // error dialog is expected in place of a success message.
  QTimer later;
  QObject::connect(&later, &QTimer::timeout, [&] {
    if (question->shown && !error) error = catch_error_dialog();
  });
  later.start(5);
  find_control<QPushButton>(page_, "btn_dom_dns_del")->click();
  QVERIFY(tool_idle());
  QTRY_VERIFY(error && error->shown);
  QCOMPARE(error->message, QStringLiteral("The DNS record was not found!"));
  // The page removes a record only after a delete that succeeded, so it still shows ten although
  // the provider has nine.
  QCOMPARE(page_->dns_records().size(), size_t(10));
  QCOMPARE(dns_grid->rowCount(), 10);
  QCOMPARE(page_->dns_records()[0].id, QStringLiteral("500101"));
}

// A list that cannot be read stays empty without a word; a tool that cannot be started ends the
// load at that run, says why once the overlay is gone, and leaves the window usable.
void tst_domains::failed_loads_data() {
  QTest::addColumn<bool>("tool_missing");
  QTest::newRow("provider answers an error page") << false;
  QTest::newRow("tool missing") << true;
}

void tst_domains::failed_loads() {
  QFETCH(bool, tool_missing);
  // With this path no process can be started at all, whereas in the other case the tool runs and
  // meets an error page.
  if (tool_missing)
    set_tool_path(QStringLiteral("/nonexistent/tarncli"));
  else {
    // Met by a new session, whose login check cannot reach the API.
    account_.sandbox().set_switch("http500", "1");
    context_.tools->session().end_session();
  }
  // The two cases report in different ways, a message box for the missing tool and an error dialog
  // for the provider. Both are watched, so that the wrong one is noticed as well.
  auto box = answer_message_box(QMessageBox::Ok);
  auto error = catch_error_dialog();
  QTableWidget* domain_list_grid = find_control<QTableWidget>(page_, "sgrid_dom_list");
  domain_list_grid->selectRow(0);  // the order details fail
  QVERIFY(tool_idle());
  QVERIFY(!loading_->isVisible());
  QCOMPARE(page_->dns_records().size(), size_t(0));
  QCOMPARE(find_control<QTableWidget>(page_, "sgrid_dom_dns")->rowCount(), 0);
  if (tool_missing) {
    QVERIFY(box->shown);
    QVERIFY2(box->text.contains("could not be started"), qPrintable(box->text));
    QVERIFY(!error->shown);
  } else {
    QVERIFY(!box->shown);
    QVERIFY(error->shown);  // the order details say why; the record lists stay silent
    QCOMPARE(error->message, QStringLiteral("Unable to connect to the server!"));
  }

  // The list is loaded with new watchers, since the first ones still hold what the order details
  // reported.
  box = answer_message_box(QMessageBox::Ok);
  error = catch_error_dialog();
  page_->load_list();
  QVERIFY(tool_idle());
  // The real tool is set again before the checks of this second load, so that a failed one does
  // not leave the missing path to later tests.
  use_real_tool();
  // The three orders loaded by init are gone: a failed load empties the list and does not leave
  // old orders to choose from.
  QCOMPARE(domain_list_grid->rowCount(), 0);
  QVERIFY(!page_->has_entries());
  QVERIFY(!find_control<QPushButton>(page_, "btn_dom_dns_cr")->isEnabled());
  QVERIFY(!find_control<QPushButton>(page_, "btn_dom_red")->isEnabled());
  // Just one of the two reports is expected in each row: the box when the tool is missing, the
  // error dialog otherwise.
  QCOMPARE(box->shown, tool_missing);
  // A list that cannot be read is silent, unless no run can reach the server: that is told once.
  QCOMPARE(error->shown, !tool_missing);
  if (error->shown) QCOMPARE(error->message, QStringLiteral("Unable to connect to the server!"));
  QVERIFY(window_->isEnabled());
  QVERIFY(!context_.overlay || !context_.overlay->isVisible());
}

void tst_domains::typed_values_checked_before_sending_data() {
  QTest::addColumn<QString>("target");
  // The name of the field that the refusal has to mention; empty for a value that must pass.
  QTest::addColumn<QString>("refused_field");
  // The tool's arguments have the form 'name'=>'value'; and so an apostrophe directly before a
  // semicolon inside a value would read as the end of that value.
  QTest::newRow("apostrophe and semicolon") << "v=spf1 'a';b"
                                            << "Target";
  QTest::newRow("double quote") << "say \"hi\""
                                << "Target";
  // Has both characters, but not next to each other, so the value stays unambiguous and must not
  // be refused.
  QTest::newRow("lone apostrophe, sent unchanged") << "it's; fine"
                                                   << "";
}

void tst_domains::typed_values_checked_before_sending() {
  QFETCH(QString, target);
  QFETCH(QString, refused_field);
  select_order("3101");
  account_.sandbox().clear_calls();
  auto box = answer_message_box(QMessageBox::Ok);
  QString kept;
  const auto watch = when_modal<DnsRecordDialog>([&](DnsRecordDialog* dialog) {
    QComboBox* type_box = find_control<QComboBox>(dialog, "cb_type");
    type_box->setCurrentIndex(type_box->findText("TXT"));
    find_control<QLineEdit>(dialog, "edit_dom_resv")->setText("note");
    QLineEdit* target_edit = find_control<QLineEdit>(dialog, "edit_dom_target");
    target_edit->setText(target);
    find_control<QLineEdit>(dialog, "edit_dom_ttl")->setText("86400");
    find_control<QPushButton>(dialog, "btn_save")->click();
    QVERIFY(tool_idle());
    // Only a refused value leaves the dialog open. The focus has to be on the refused field, with
    // the typed text still in it.
    if (dialog->isVisible()) {
      kept = target_edit->text();
      QCOMPARE(dialog->focusWidget(), target_edit);
      find_control<QPushButton>(dialog, "btn_abort")->click();
      QVERIFY(tool_idle());
    }
  });
  find_control<QPushButton>(page_, "btn_dom_dns_cr")->click();
  QVERIFY(tool_idle());
  // A message box comes up in either case: the refusal or the success message.
  QVERIFY(box->shown);
  const auto created = account_.calls_of("domain.dns_create_record");
  if (refused_field.isEmpty()) {
    QCOMPARE(created.size(), size_t(1));
    QCOMPARE(call_param(created[0], "dns_record_value"), std::optional(target.toStdString()));
    QCOMPARE(page_->dns_records().back().content, target);
    return;
  }
  QCOMPARE(box->text, value_refused_message(refused_field));
  // The value is refused before the tool is run, so the provider has received no call.
  QVERIFY(created.empty());
  QCOMPARE(kept, target);
}

void tst_domains::double_enter_and_double_click_create_one_record_data() {
  QTest::addColumn<bool>("click");
  QTest::newRow("Enter twice") << false;
  QTest::newRow("Save clicked twice") << true;
}

void tst_domains::double_enter_and_double_click_create_one_record() {
  QFETCH(bool, click);
  select_order("3101");
  account_.sandbox().clear_calls();
  const auto box = answer_message_box(QMessageBox::Ok);
  const auto watch = when_modal<DnsRecordDialog>([&](DnsRecordDialog* dialog) {
    find_control<QLineEdit>(dialog, "edit_dom_resv")->setText("twice");
    find_control<QLineEdit>(dialog, "edit_dom_target")->setText("198.51.100.50");
    QLineEdit* ttl_edit = find_control<QLineEdit>(dialog, "edit_dom_ttl");
    ttl_edit->setText("86400");
    // Both presses are queued before the first is handled, as from a quick user.
    QWidget* target =
        click ? static_cast<QWidget*>(find_control<QPushButton>(dialog, "btn_save")) : ttl_edit;
    const QPoint at = target->rect().center();
    // Clicking queues four events, press and release twice; Enter queues two. No event loop runs
    // inside this loop, so none of them is handled early.
    for (int i = 0; i < 2; ++i) {
      if (click) {
        // postEvent takes ownership of the event, which therefore has to come from new and must
        // not be deleted here.
        QCoreApplication::postEvent(
            target, new QMouseEvent(QEvent::MouseButtonPress, at, target->mapToGlobal(at),
                                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(
            target, new QMouseEvent(QEvent::MouseButtonRelease, at, target->mapToGlobal(at),
                                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
      } else {
        // The dialog reacts to the key press, so no release is queued.
        QCoreApplication::postEvent(
            target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
      }
    }
    // Waiting here runs the event loop, which now handles the queued events: the first press
    // starts the save, and the second must not start another before the dialog closes.
    QTRY_VERIFY(!dialog->isVisible());
  });
  find_control<QPushButton>(page_, "btn_dom_dns_cr")->click();
  QVERIFY(tool_idle());
  // A second create would reach the provider somewhat later than the first, and counting at once
  // could miss it.
  QTest::qWait(100);
  QCOMPARE(account_.calls_of("domain.dns_create_record").size(), size_t(1));
  QCOMPARE(page_->dns_records().size(), size_t(11));
}

void tst_domains::enter_on_abort_does_not_save() {
  select_order("3101");
  account_.sandbox().clear_calls();
  bool closed = false;
  const auto watch = when_modal<DnsRecordDialog>([&](DnsRecordDialog* dialog) {
    // Both fields get usable values, so a save made by mistake would go through and show up in the
    // calls.
    find_control<QLineEdit>(dialog, "edit_dom_target")->setText("198.51.100.51");
    find_control<QLineEdit>(dialog, "edit_dom_ttl")->setText("86400");
    QPushButton* abort_button = find_control<QPushButton>(dialog, "btn_abort");
    // In a Qt dialog Enter presses the default button unless another button that reacts to Enter
    // has the focus. The focused Abort has to win here.
    abort_button->setFocus();
    QTest::keyClick(abort_button, Qt::Key_Return);
    QVERIFY(tool_idle());
    closed = !dialog->isVisible();
  });
  find_control<QPushButton>(page_, "btn_dom_dns_cr")->click();
  QVERIFY(tool_idle());
  QVERIFY(closed);
  QVERIFY(account_.calls_of("domain.dns_create_record").empty());
}

void tst_domains::redirect_create_frame_with_defaults() {
  select_order("3101");
  account_.sandbox().clear_calls();
  const auto error = catch_error_dialog();
  QStringList seen;
  const auto watch = when_modal<RedirectRecordDialog>([&](RedirectRecordDialog* dialog) {
    // Read before anything is typed, so these are the values a new redirect starts with.
    seen << find_control<QComboBox>(dialog, "cb_type")->currentText()
         << find_control<QLineEdit>(dialog, "edit_subdomain")->text()
         << find_control<QLabel>(dialog, "lbl_subdomain")->text()
         << find_control<QLineEdit>(dialog, "edit_addr")->text()
         << find_control<QLineEdit>(dialog, "edit_robots")->text();
    QVERIFY(find_control<QGroupBox>(dialog, "gb_frame")->isVisible());
    QVERIFY(!find_control<QGroupBox>(dialog, "gb_headr")->isVisible());
    find_control<QPushButton>(dialog, "btn_save")->click();
    QVERIFY(tool_idle());
    QVERIFY(dialog->isVisible());  // the API refused the bare address
    find_control<QPushButton>(dialog, "btn_abort")->click();
    QVERIFY(tool_idle());
  });
  find_control<QPushButton>(page_, "btn_dom_red")->click();
  QVERIFY(tool_idle());
  QCOMPARE(seen, (QStringList{"Frame redirect", "www", ".sonnenschein-hosting.example", "http://",
                              "index, follow"}));
  const auto created = account_.calls_of("domain.redirect_create_record");
  QCOMPARE(created.size(), size_t(1));
  // The kind is shown as "Frame redirect" and sent as "Frameredirect". Fields left empty, and the
  // status code that only a header redirect has, are sent with empty values.
  QCOMPARE(command_params(created[0]), (params_list{{"domain_id", "8801"},
                                                    {"redirect_record_type", "Frameredirect"},
                                                    {"redirect_record_subdomain", "www"},
                                                    {"redirect_record_location", "http://"},
                                                    {"redirect_record_status_code", ""},
                                                    {"redirect_record_title", ""},
                                                    {"redirect_record_description", ""},
                                                    {"redirect_record_author", ""},
                                                    {"redirect_record_keywords", ""},
                                                    {"redirect_record_robots", "index, follow"},
                                                    {"redirect_record_favicon", ""}}));
  QVERIFY(error->shown);
  QCOMPARE(error->message, QStringLiteral("Invalid redirection address!"));
  QCOMPARE(page_->redirect_records().size(), size_t(3));
}

void tst_domains::redirect_create_header_302() {
  select_order("3101");
  account_.sandbox().clear_calls();
  const auto box = answer_message_box(QMessageBox::Ok);
  const auto watch = when_modal<RedirectRecordDialog>([&](RedirectRecordDialog* dialog) {
    // Entry 1 is the header redirect; choosing it exchanges the visible group of fields.
    find_control<QComboBox>(dialog, "cb_type")->setCurrentIndex(1);
    QVERIFY(find_control<QGroupBox>(dialog, "gb_headr")->isVisible());
    QVERIFY(!find_control<QGroupBox>(dialog, "gb_frame")->isVisible());
    // Text in the hidden group must not be sent: the title is expected empty below, and so is the
    // robots field, which starts as "index, follow".
    find_control<QLineEdit>(dialog, "edit_title")->setText("left in the hidden frame");
    // Typed with a capital letter, sent as typed and shown as "go" once the list has been read
    // back.
    find_control<QLineEdit>(dialog, "edit_headr_sub")->setText("Go");
    QLineEdit* header_address_edit = find_control<QLineEdit>(dialog, "edit_headr_addr");
    header_address_edit->setText("https://www.example.org/start");
    QComboBox* status_code_box = find_control<QComboBox>(dialog, "cb_headr_code");
    status_code_box->setCurrentIndex(status_code_box->findText("302"));
    // Key_Enter is the key on the number pad, Key_Return the one in the main block; either has to
    // save.
    QTest::keyClick(header_address_edit, Qt::Key_Enter);
    QVERIFY(tool_idle());
  });
  QPushButton* create_redirect_button = find_control<QPushButton>(page_, "btn_dom_red");
  create_redirect_button->click();
  QVERIFY(tool_idle());
  QCOMPARE(box->text, QStringLiteral("Redirect successfully created!"));
  const auto created = account_.calls_of("domain.redirect_create_record");
  QCOMPARE(created.size(), size_t(1));
  QCOMPARE(command_params(created[0]),
           (params_list{{"domain_id", "8801"},
                        {"redirect_record_type", "Headerredirect"},
                        {"redirect_record_subdomain", "Go"},
                        {"redirect_record_location", "https://www.example.org/start"},
                        {"redirect_record_status_code", "302"},
                        {"redirect_record_title", ""},
                        {"redirect_record_description", ""},
                        {"redirect_record_author", ""},
                        {"redirect_record_keywords", ""},
                        {"redirect_record_robots", ""},
                        {"redirect_record_favicon", ""}}));
  // The list read back gives the entry as the API keeps it (its name in lower case).
  const auto listed = account_.calls_of("domain.redirect_get_active_records");
  // After creating a redirect the list is read again, once, unlike a DNS create, which adds its
  // row from the answer alone.
  QCOMPARE(listed.size(), size_t(1));
  QCOMPARE(command_params(listed[0]), (params_list{{"domain_id", "8801"}}));
  QCOMPARE(page_->redirect_records().size(), size_t(4));
  QCOMPARE(page_->redirect_records().back().id, QStringLiteral("600900"));
  QCOMPARE(row_texts(find_control<QTableWidget>(page_, "sgrid_dom_redirect"), 3),
           (QStringList{"go", "https://www.example.org/start", "Headerredirect", "302"}));

  // The kind chosen stays for the next create.
  QString kind;
  const auto watch2 = when_modal<RedirectRecordDialog>([&](RedirectRecordDialog* dialog) {
    kind = find_control<QComboBox>(dialog, "cb_type")->currentText();
    // Closes the dialog without saving, as only the kind it starts with matters here.
    dialog->reject();
  });
  create_redirect_button->click();
  QVERIFY(tool_idle());
  QCOMPARE(kind, QStringLiteral("Header redirect"));
}

void tst_domains::redirect_change_frame_with_bare_favicon() {
  select_order("3101");
  QTableWidget* redirect_grid = find_control<QTableWidget>(page_, "sgrid_dom_redirect");
  // The redirect of the domain itself is shown under "@", while its subdomain field in the dialog
  // is empty.
  const int row = row_of(redirect_grid, 0, "@");
  QVERIFY(row >= 0);
  redirect_grid->selectRow(row);
  QVERIFY(tool_idle());
  account_.sandbox().clear_calls();
  const auto box = answer_message_box(QMessageBox::Ok);
  QStringList seen;
  const auto watch = when_modal<RedirectRecordDialog>([&](RedirectRecordDialog* dialog) {
    QComboBox* type_box = find_control<QComboBox>(dialog, "cb_type");
    QLineEdit* frame_subdomain_edit = find_control<QLineEdit>(dialog, "edit_subdomain");
    QLineEdit* title_edit = find_control<QLineEdit>(dialog, "edit_title");
    seen << type_box->currentText() << frame_subdomain_edit->text()
         << find_control<QLineEdit>(dialog, "edit_icon")->text() << title_edit->text()
         << find_control<QLineEdit>(dialog, "edit_robots")->text();
    QVERIFY(!type_box->isEnabled());
    QVERIFY(!frame_subdomain_edit->isEnabled());
    // The apostrophes are not followed by a semicolon, so the title passes the check of typed
    // values and has to arrive unchanged.
    title_edit->setText("O'Brien's Sonnenschein");
    find_control<QPushButton>(dialog, "btn_save")->click();
    QVERIFY(tool_idle());
  });
  QPushButton* change_redirect_button = find_control<QPushButton>(page_, "btn_dom_red_ch");
  change_redirect_button->click();
  QVERIFY(tool_idle());
  QCOMPARE(seen,
           (QStringList{"Frame redirect", "", "", "Sonnenschein Hosting", "noindex, nofollow"}));
  QCOMPARE(box->text, QStringLiteral("Redirect successfully updated!"));
  const auto updated = account_.calls_of("domain.redirect_update_record");
  QCOMPARE(updated.size(), size_t(1));
  // The update names the record by its id and leaves out domain, kind and subdomain. The favicon
  // goes before the robots value here, the reverse of the create call, and the comparison depends
  // on that order.
  QCOMPARE(command_params(updated[0]),
           (params_list{{"redirect_record_id", "600203"},
                        {"redirect_record_location", "http://www.example.com/sonnenschein/"},
                        {"redirect_record_status_code", ""},
                        {"redirect_record_title", "O'Brien's Sonnenschein"},
                        {"redirect_record_description", ""},
                        {"redirect_record_author", ""},
                        {"redirect_record_keywords", ""},
                        {"redirect_record_favicon", ""},
                        {"redirect_record_robots", "noindex, nofollow"}}));
  QCOMPARE(page_->redirect_records()[size_t(row)].name,
           QStringLiteral("sonnenschein-hosting.example"));
  QCOMPARE(page_->redirect_records()[size_t(row)].title, QStringLiteral("O'Brien's Sonnenschein"));
  QCOMPARE(row_texts(redirect_grid, row)[0], QStringLiteral("@"));

  // A header redirect shows its own kind, disabled.
  const int header = row_of(redirect_grid, 2, "Headerredirect");
  // The first header redirect is row 0, "shop" with the code 301, as the values read from the
  // dialog confirm.
  redirect_grid->selectRow(header);
  QVERIFY(tool_idle());
  QStringList header_seen;
  const auto watch2 = when_modal<RedirectRecordDialog>([&](RedirectRecordDialog* dialog) {
    header_seen << find_control<QComboBox>(dialog, "cb_type")->currentText()
                << find_control<QLineEdit>(dialog, "edit_headr_sub")->text()
                << find_control<QComboBox>(dialog, "cb_headr_code")->currentText();
    QVERIFY(find_control<QGroupBox>(dialog, "gb_headr")->isVisible());
    dialog->reject();
  });
  change_redirect_button->click();
  QVERIFY(tool_idle());
  QCOMPARE(header_seen, (QStringList{"Header redirect", "shop", "301"}));
}

void tst_domains::redirect_delete_by_key() {
  select_order("3101");
  QTableWidget* redirect_grid = find_control<QTableWidget>(page_, "sgrid_dom_redirect");
  redirect_grid->selectRow(0);
  QVERIFY(tool_idle());
  redirect_grid->setFocus();
  account_.sandbox().clear_calls();
  auto question = answer_message_box(QMessageBox::Yes);
  std::unique_ptr<message_box_seen> done;
  // Creates the watcher for the success message only after the question was shown, so that the two
  // boxes are answered in turn.
  QTimer later;
  QObject::connect(&later, &QTimer::timeout, [&] {
    if (question->shown && !done) done = answer_message_box(QMessageBox::Ok);
  });
  later.start(5);
  QTest::keyClick(redirect_grid, Qt::Key_Delete);
  QVERIFY(tool_idle());
  const auto deleted = account_.calls_of("domain.redirect_delete_record");
  QCOMPARE(deleted.size(), size_t(1));
  QCOMPARE(command_params(deleted[0]), (params_list{{"redirect_record_id", "600201"}}));
  QTRY_VERIFY(done && done->shown);
  QCOMPARE(done->text, QStringLiteral("Redirect succesfully deleted!"));
  // Three redirects less one, with 600202 moved up to the first place.
  QCOMPARE(redirect_grid->rowCount(), 2);
  QCOMPARE(page_->redirect_records()[0].id, QStringLiteral("600202"));
}

void tst_domains::keyboard_and_screen_reader_access() {
  // The arrow keys in the list select and load like a click.
  QTableWidget* domain_list_grid = find_control<QTableWidget>(page_, "sgrid_dom_list");
  domain_list_grid->setFocus();
  // NoUpdate moves the current cell to row 1 without selecting it, so nothing is loaded yet. The
  // Up key then goes to row 0, order 3101, and that is the first load.
  domain_list_grid->setCurrentCell(1, 0, QItemSelectionModel::NoUpdate);
  QTest::keyClick(domain_list_grid, Qt::Key_Up);
  QVERIFY(tool_idle());
  QCOMPARE(page_->selected_order_id().value_or("none"), QStringLiteral("3101"));
  QTableWidget* dns_grid = find_control<QTableWidget>(page_, "sgrid_dom_dns");
  QCOMPARE(dns_grid->rowCount(), 10);

  // Every record grid and the list carry a name; cells read as their text.
  for (const QTableWidget* grid :
       {domain_list_grid, dns_grid, find_control<QTableWidget>(page_, "sgrid_dom_redirect")})
    QVERIFY2(!grid->accessibleName().isEmpty(), qPrintable(grid->objectName()));
  // The interface belongs to Qt's accessibility layer and must not be deleted here.
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(dns_grid);
  QVERIFY(table && table->tableInterface());
  // Row 0, column 2 is the content of the first DNS record, an address.
  QAccessibleInterface* cell = table->tableInterface()->cellAt(0, 2);
  QVERIFY(cell);
  QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("198.51.100.23"));

  // Tab goes down the DNS page: domain box, Create, Change, Delete, the grid.
  QStringList page_order;
  QComboBox* dns_domain_box = find_control<QComboBox>(page_, "cb_dom_dname");
  dns_domain_box->setFocus();
  // The name is noted before Tab is pressed, so the first entry is the box that was given the
  // focus and five rounds give five names.
  for (int i = 0; i < 5; ++i) {
    QWidget* focus = window_->focusWidget();
    QVERIFY(focus);
    page_order << focus->objectName();
    QTest::keyClick(focus, Qt::Key_Tab);
  }
  QCOMPARE(page_order, (QStringList{"cb_dom_dname", "btn_dom_dns_cr", "btn_dom_dns_ch",
                                    "btn_dom_dns_del", "sgrid_dom_dns"}));

  // The domain boxes are named by their labels.
  QCOMPARE(dns_domain_box->accessibleName(), QStringLiteral("New DNS record for"));
  const auto* label = page_->findChild<QLabel*>(QString(), Qt::FindChildrenRecursively);
  QVERIFY(label);
  // A label knows its field through its buddy, but the field does not know its label, so the
  // labels have to be gone through.
  bool buddy_found = false;
  for (const QLabel* l : page_->findChildren<QLabel*>())
    buddy_found = buddy_found || l->buddy() == dns_domain_box;
  QVERIFY(buddy_found);

  // Both dialogs: every field has a label pointing at it and a name.
  for (QDialog* dialog :
       {static_cast<QDialog*>(find_control<DnsRecordDialog>(page_, "DnsRecordDialog")),
        static_cast<QDialog*>(find_control<RedirectRecordDialog>(page_, "RedirectRecordDialog"))}) {
    // Both dialogs are children of the page even while closed, so their fields can be looked at
    // without opening them.
    for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
      // An editable combo box contains a line edit of its own, which has the box as parent and
      // needs no label besides the one of the box.
      if (edit->parent() && edit->parent()->inherits("QComboBox")) continue;
      QVERIFY2(!edit->accessibleName().isEmpty(), qPrintable(edit->objectName()));
      bool has_buddy = false;
      for (const QLabel* l : dialog->findChildren<QLabel*>())
        has_buddy = has_buddy || l->buddy() == edit;
      QVERIFY2(has_buddy, qPrintable(edit->objectName()));
    }
  }

  // Tab moves through the DNS dialog's fields in order.
  QStringList order;
  const auto watch = when_modal<DnsRecordDialog>([&](DnsRecordDialog* dialog) {
    // Seven stops: five fields, then Save and Abort.
    for (int i = 0; i < 7; ++i) {
      QWidget* focus = dialog->focusWidget();
      QVERIFY(focus);
      order << focus->objectName();
      QTest::keyClick(focus, Qt::Key_Tab);
    }
    dialog->reject();
  });
  find_control<QPushButton>(page_, "btn_dom_dns_cr")->click();
  QVERIFY(tool_idle());
  QCOMPARE(order, (QStringList{"edit_dom_resv", "cb_type", "edit_dom_target", "edit_dom_ttl",
                               "edit_dom_prio", "btn_save", "btn_abort"}));
}

// In the main window: with servers and domain orders the domain tab is the one shown after a
// reload, its list has the keyboard, and the support tab holds the tickets.
void tst_domains::main_window_shows_domains_after_reload() {
  // A complete main window of its own, beside the bare page that init has made.
  const std::unique_ptr<MainWindow> main = open_loaded_window();
  QVERIFY(main);
  QTabWidget* main_tabs = find_control<QTabWidget>(main, "PageControl1");
  DomainsPage* domains_page = find_control<DomainsPage>(main, "tab_domain");
  QCOMPARE(main_tabs->currentWidget(), static_cast<QWidget*>(domains_page));
  QVERIFY(main_tabs->isTabEnabled(main_tabs->indexOf(domains_page)));
  QTableWidget* list = find_control<QTableWidget>(domains_page, "sgrid_dom_list");
  QCOMPARE(list->rowCount(), 3);
  // Asks for the focus inside this window, which is known even while another window is active.
  QCOMPARE(main->focusWidget(), static_cast<QWidget*>(list));
  const auto* support_page = find_control<SupportPage>(main, "tab_sup");
  QCOMPARE(find_control<QTableWidget>(support_page, "sgrid_sup")->rowCount(), 5);
  // The arrow keys load an order at once, and after each load (and its loading dialog) the
  // keyboard is still on the list: the next key goes to wherever the window's focus is.
  main->activateWindow();
  // The application's focus widget exists only in an active window, and activation takes the
  // window system a moment, so the check is repeated.
  QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list));
  for (int row : {1, 2}) {
    // Created before the key press, because the signal may already come while tool_idle is waiting
    // and would otherwise be missed.
    QSignalSpy shown(domains_page, &DomainsPage::order_shown);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QVERIFY(tool_idle());
    // wait() waits for a further signal, so it is asked only when none has arrived yet.
    QVERIFY(!shown.isEmpty() || shown.wait(60000));
    QCOMPARE(list->currentRow(), row);
    QCOMPARE(domains_page->selected_order_id().value_or("none"),
             domains_page->domain_orders()[size_t(row)].order_id);
    // The loading dialog may give the keyboard back a little later, and the next key press is sent
    // to whatever has the focus then.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list));
  }
  // The last order reached is not ready: no record can be created for it.
  QVERIFY(!find_control<QPushButton>(domains_page, "btn_dom_dns_cr")->isEnabled());
  QVERIFY(main->isEnabled());
}

QTEST_MAIN(tst_domains)
#include "tst_domains.moc"
