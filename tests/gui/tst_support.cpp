// The support tab against the provider sandbox, with the real tarncli: the ticket list and its
// state filter, the queues, and opening a ticket with its messages and question.

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "demo_account.h"
#include "gui_test_helpers.h"
#include "tarnwick/dialogs/error_dialog.h"
#include "tarnwick/pages/support_page.h"
#include "tarnwick/tool/argument_string.h"

namespace {

using params_list = std::vector<std::pair<std::string, std::string>>;

// Reads the cells of one column from top to bottom, so an index into the result is also a row of
// the grid. Each row must have an item in that column, because item() gives null for a cell that
// was never set.
QStringList column(const QTableWidget* grid, int c) {
  QStringList texts;
  for (int r = 0; r < grid->rowCount(); ++r) texts << grid->item(r, c)->text();
  return texts;
}

// Needs a header item for each column, so it works only once the captions have been set.
QStringList headers(const QTableWidget* grid) {
  QStringList texts;
  for (int c = 0; c < grid->columnCount(); ++c) texts << grid->horizontalHeaderItem(c)->text();
  return texts;
}

}  // namespace

// Qt Test runs the private slots in the order declared. A slot with a _data partner runs once for
// each row of its table, and init() and cleanup() go around each of those runs, so a row starts
// with a new page and a reset sandbox. The account and the tool runs last for the whole class.
class tst_support : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();

  void tickets_and_queues_load();
  void filter_sends_state_data();
  void filter_sends_state();
  void incomplete_ticket_runs_nothing_data();
  void incomplete_ticket_runs_nothing();
  void no_loaded_queue_sends_nothing();
  void unsendable_text_is_refused_with_field_named_data();
  void unsendable_text_is_refused_with_field_named();
  void answering_no_sends_nothing();
  void submission_shows_number_empties_form_and_reloads();
  void failed_submission_keeps_form();
  void keyboard_and_screen_reader_access();

 private:
  // Types a ticket into the form.
  void type_ticket(const QString& subject, const QString& text);

  // Started once and shared by the cases. A case that logs in as "empty" goes back to "demo"
  // itself, since the others expect the tickets of "demo".
  demo_account account_;
  // Owns the page through Qt's parent and child tree, so deleting the window deletes the page too.
  std::unique_ptr<QWidget> window_;
  // Not owned here. It is valid from init() to cleanup() only.
  SupportPage* page_ = nullptr;
  // The page's tool runs, kept for the whole case as a window keeps them; errors in a passing
  // dialog.
  RunContext context_;
};

// failure_of() turns a failed start into a text, empty on success, so the reason shows up in the
// test's output.
void tst_support::initTestCase() {
  const QString failed = failure_of([this] { account_.start(); });
  QVERIFY2(failed.isEmpty(), qPrintable(failed));
  context_.tools = new ToolRuns(QCoreApplication::instance());
}

void tst_support::cleanupTestCase() {
  // The tool runs go first, while the account they work against is still up.
  delete context_.tools;
  account_.stop();
}

// The reset comes before the page is made. no_loaded_queue_sends_nothing() depends on it, because
// it expects an empty call list without clearing the list first.
void tst_support::init() {
  account_.sandbox().reset();
  window_ = std::make_unique<QWidget>();
  window_->resize(934, 586);
  page_ = new SupportPage(context_, window_.get());
  (new QVBoxLayout(window_.get()))->addWidget(page_);
  window_->show();
  // The cases that move the focus and press keys need the window on screen. When this check fails
  // in init(), Qt Test skips the test function itself.
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

// Deleting the window takes the page with it, so the plain pointer is cleared and cannot be left
// dangling.
void tst_support::cleanup() {
  page_ = nullptr;
  window_.reset();
}

// Both setters replace what the field held before, so a case can call this on a form that is
// already filled.
void tst_support::type_ticket(const QString& subject, const QString& text) {
  find_control<QLineEdit>(page_, "edit_sup_sbj")->setText(subject);
  find_control<QPlainTextEdit>(page_, "memo_sup_cont")->setPlainText(text);
}

void tst_support::tickets_and_queues_load() {
  const QTableWidget* grid = find_control<QTableWidget>(page_, "sgrid_sup");
  // The captions before and after a load differ in case, "Last Change" here and "Last change"
  // further down, so the second comparison shows that the load really set them anew.
  QCOMPARE(headers(grid),
           (QStringList{"Ticket#", "Status", "Subject", "Last Change", "Creation Date", "Queue"}));
  QComboBox* queue_box = find_control<QComboBox>(page_, "cb_sup_que");
  QCOMPARE(queue_box->count(), 2);  // placeholders until the queues are loaded
  // The load goes on in tool runs after this call, so tool_idle() has to be waited for before the
  // grid or the queues are looked at.
  page_->load_tickets();
  QVERIFY(tool_idle());

  QCOMPARE(headers(grid),
           (QStringList{"Ticket#", "Status", "Subject", "Last change", "Creation date", "Queue"}));
  QVERIFY(grid->columnWidth(0) >= 109);
  QCOMPARE(grid->rowCount(), 5);
  QCOMPARE(page_->tickets().size(), size_t(5));
  // A subject holding the word "error" is a ticket like any other.
  const int row = column(grid, 2).indexOf("Mail error: 550 relay denied on mx2");
  // indexOf() gives -1 for a missing subject, and item(-1, c) would be null in the loop below.
  QVERIFY(row >= 0);
  QStringList cells;
  for (int c = 0; c < 6; ++c) cells << grid->item(row, c)->text();
  QCOMPARE(cells, (QStringList{"2012110510000311", "new", "Mail error: 550 relay denied on mx2",
                               "2012-11-05 08:00:00", "2012-11-05 08:00:00", "Tech Support"}));
  // The grid row serves as the index into tickets(), so the two must stay in the same order. The
  // ids compared here are not among the six columns shown.
  QCOMPARE(page_->tickets()[size_t(row)].queue_id, QStringLiteral("1"));
  QCOMPARE(page_->tickets()[size_t(row)].status_id, QStringLiteral("1"));

  QStringList queues;
  for (int i = 0; i < queue_box->count(); ++i) queues << queue_box->itemText(i);
  QCOMPARE(queues, (QStringList{"Tech Support", "Billing", "Domains & DNS",
                                "Kündigungen / Vertragsänderungen"}));
  QCOMPARE(queue_box->currentIndex(), 0);
  // The third caption, "Domains & DNS", belongs to id 5: the position in the box is not the id,
  // and a ticket must be sent with the id found at that position.
  QCOMPARE(page_->queues()[2].id, QStringLiteral("5"));

  // Emptied by a reload; a customer without tickets or queues keeps them empty.
  page_->clear();
  QCOMPARE(grid->rowCount(), 0);
  QCOMPARE(queue_box->count(), 0);
  account_.log_in_as("empty");
  page_->load_tickets();
  QVERIFY(tool_idle());
  // Switched back only after the tool is idle, so that the load above runs entirely as "empty".
  account_.log_in_as("demo");
  QCOMPARE(grid->rowCount(), 0);
  QCOMPARE(queue_box->count(), 0);
}

// The index is the position in the filter box, the state is the value expected in the call, and
// rows is the number of tickets left. The three states give 2 + 2 + 1 tickets, which add up to the
// 5 of "all".
void tst_support::filter_sends_state_data() {
  QTest::addColumn<int>("index");
  QTest::addColumn<QString>("state");
  QTest::addColumn<int>("rows");
  QTest::newRow("new") << 1 << "1" << 2;
  QTest::newRow("closed") << 2 << "2" << 2;
  QTest::newRow("in process") << 3 << "3" << 1;
  QTest::newRow("all sends no state") << 0 << "" << 5;
}

void tst_support::filter_sends_state() {
  QFETCH(int, index);
  QFETCH(QString, state);
  QFETCH(int, rows);
  page_->load_tickets();
  QVERIFY(tool_idle());
  QComboBox* state_filter_box = find_control<QComboBox>(page_, "cb_sup_tstate");
  // The box already stands at "all" on a new page. Without this detour the row for index 0 would
  // press no key, and no listing would be there to compare.
  if (index == 0) {  // choosing "all" again after another state
    state_filter_box->setCurrentIndex(2);
    page_->filter_changed();
    QVERIFY(tool_idle());
  }
  // Cleared after the preparation, so that only the loads caused by the key presses are counted.
  account_.sandbox().clear_calls();
  // Chosen from the keyboard like a user would: the box has the focus, the arrow keys move.
  state_filter_box->setFocus();
  // For "closed" the box goes from 0 to 2: the first loop presses Down twice and the second does
  // nothing. For "all" it goes from 2 to 0 with two presses of Up. Waiting after each press lets
  // one load end before the next begins.
  const int from = state_filter_box->currentIndex();
  for (int i = from; i < index; ++i) {
    QTest::keyClick(state_filter_box, Qt::Key_Down);
    QVERIFY(tool_idle());
  }
  for (int i = from; i > index; --i) {
    QTest::keyClick(state_filter_box, Qt::Key_Up);
    QVERIFY(tool_idle());
  }
  QCOMPARE(state_filter_box->currentIndex(), index);

  // Each step of the arrow keys loads its state; the last one counts.
  const auto listed = account_.calls_of("support.get_customer_ticket_data");
  // One listing for each step, so "in process" gives three, for the states 1, 2 and 3.
  QCOMPARE(listed.size(), size_t(std::abs(index - from)));
  // Without a state the tool sends the state empty: every ticket.
  const params_list expected{{"ticket_limit", "20"}, {"ticket_status", state.toStdString()}};
  QCOMPARE(command_params(listed.back()), expected);
  QCOMPARE(find_control<QTableWidget>(page_, "sgrid_sup")->rowCount(), rows);
  // A load asks for the queues as well as the tickets, so both calls occur equally often.
  QCOMPARE(account_.calls_of("support.get_possible_queues").size(), listed.size());

  // The parameter string itself: "all" leaves the state's pair out.
  QTemporaryDir tool_dir;
  qputenv("FAKE_TOOL_DIR", tool_dir.path().toLocal8Bit());
  use_fake_tool();
  page_->filter_changed();
  QVERIFY(tool_idle());
  // Put back before the comparisons, because a failing one leaves the function at once and the
  // next case would still run the fake tool.
  use_real_tool();
  const QString params = state.isEmpty()
                             ? QStringLiteral("'ticket_limit'=>'20';")
                             : "'ticket_limit'=>'20'; 'ticket_status'=>'" + state + "';";
  QFile args(tool_dir.filePath(params + ".args"));
  QVERIFY2(args.open(QIODevice::ReadOnly), qPrintable(params));
  // The first line is the number of arguments, 3. Then come the command, its parameters and the
  // settings string, one to a line.
  QCOMPARE(QString::fromUtf8(args.readAll()), "3\nsupport.get_customer_ticket_data\n" + params +
                                                  "\n" + settings_arguments().text() + "\n");
}

void tst_support::incomplete_ticket_runs_nothing_data() {
  QTest::addColumn<QString>("subject");
  QTest::addColumn<QString>("text");
  QTest::newRow("no subject") << ""
                              << "The server does not answer.";
  QTest::newRow("no text") << "web01 down"
                           << "";
}

void tst_support::incomplete_ticket_runs_nothing() {
  QFETCH(QString, subject);
  QFETCH(QString, text);
  page_->load_tickets();
  QVERIFY(tool_idle());
  account_.sandbox().clear_calls();
  type_ticket(subject, text);
  // Set up before the click, so that an answer is ready when the box opens.
  const auto box = answer_message_box(QMessageBox::Ok);
  find_control<QPushButton>(page_, "btn_sup_tick")->click();
  QVERIFY(tool_idle());
  QVERIFY(box->shown);
  QCOMPARE(box->text, QStringLiteral("Please complete your ticket data"));
  // An empty call list shows that the page refused the ticket itself and did not leave it to the
  // provider.
  QVERIFY(account_.sandbox().calls().empty());
  QCOMPARE(find_control<QLineEdit>(page_, "edit_sup_sbj")->text(), subject);
  QCOMPARE(find_control<QPlainTextEdit>(page_, "memo_sup_cont")->toPlainText(), text);
}

void tst_support::no_loaded_queue_sends_nothing() {
  // Before any load the box holds placeholder captions, which name no queue of the provider.
  type_ticket("web01 down", "The server does not answer.");
  const auto box = answer_message_box(QMessageBox::Ok);
  QPushButton* submit_button = find_control<QPushButton>(page_, "btn_sup_tick");
  submit_button->click();
  QVERIFY(tool_idle());
  QCOMPARE(box->text, QStringLiteral("Please choose a queue."));
  QVERIFY(account_.sandbox().calls().empty());

  // A customer for whom the provider lists no queues.
  account_.log_in_as("empty");
  page_->load_tickets();
  QVERIFY(tool_idle());
  account_.log_in_as("demo");
  // The load above made calls of its own, which must not be taken for a sent ticket.
  account_.sandbox().clear_calls();
  const auto again = answer_message_box(QMessageBox::Ok);
  // The form is not typed again. Had the first refusal emptied it, this click would bring the
  // message about incomplete data instead of the one about the queue.
  submit_button->click();
  QVERIFY(tool_idle());
  QCOMPARE(again->text, QStringLiteral("Please choose a queue."));
  QVERIFY(account_.sandbox().calls().empty());
  QCOMPARE(find_control<QLineEdit>(page_, "edit_sup_sbj")->text(), QStringLiteral("web01 down"));
}

// The rows fix which field is named and which rule refused it: a value that cannot be written
// between the quotes, or one that holds the key of another parameter.
void tst_support::unsendable_text_is_refused_with_field_named_data() {
  QTest::addColumn<QString>("subject");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("message");
  // The characters '; close a value in the tool's 'key'=>'value'; form, so the rest would be read
  // as something else. An apostrophe alone does no harm, as the submission of "O'Brien's domain"
  // shows.
  QTest::newRow("subject ending its value")
      << "Kernel 'x';"
      << "Please look." << value_refused_message(QStringLiteral("Subject"));
  QTest::newRow("text with a double quote")
      << "Kernel"
      << "It says \"panic\"." << value_refused_message(QStringLiteral("Ticket text"));
  // The tool would take the ticket text from inside the subject.
  QTest::newRow("subject holding the key of the text")
      << "x 'ticket_content'=>'y"
      << "Please look."
      << key_refused_message(QStringLiteral("Subject"), QStringLiteral("ticket_content"));
  // The quoted key is enough for a refusal, even with no => or value behind it.
  QTest::newRow("text holding the key of the subject")
      << "Kernel"
      << "see 'ticket_subject'"
      << key_refused_message(QStringLiteral("Ticket text"), QStringLiteral("ticket_subject"));
}

void tst_support::unsendable_text_is_refused_with_field_named() {
  QFETCH(QString, subject);
  QFETCH(QString, text);
  QFETCH(QString, message);
  page_->load_tickets();
  QVERIFY(tool_idle());
  account_.sandbox().clear_calls();
  type_ticket(subject, text);
  const auto box = answer_message_box(QMessageBox::Ok);
  find_control<QPushButton>(page_, "btn_sup_tick")->click();
  QVERIFY(tool_idle());
  QCOMPARE(box->text, message);
  QVERIFY(account_.sandbox().calls().empty());
  QCOMPARE(find_control<QLineEdit>(page_, "edit_sup_sbj")->text(), subject);
  QCOMPARE(find_control<QPlainTextEdit>(page_, "memo_sup_cont")->toPlainText(), text);
}

void tst_support::answering_no_sends_nothing() {
  page_->load_tickets();
  QVERIFY(tool_idle());
  account_.sandbox().clear_calls();
  type_ticket("web01 down", "The server does not answer.");
  const auto question = answer_message_box(QMessageBox::No);
  find_control<QPushButton>(page_, "btn_sup_tick")->click();
  QVERIFY(tool_idle());
  QCOMPARE(question->title, QStringLiteral("Question"));
  QCOMPARE(question->text, QStringLiteral("Are you sure you want to send this ticket now?"));
  // The question comes before the tool is run, so No leaves nothing to undo.
  QVERIFY(account_.sandbox().calls().empty());
  QCOMPARE(find_control<QLineEdit>(page_, "edit_sup_sbj")->text(), QStringLiteral("web01 down"));
}

void tst_support::submission_shows_number_empties_form_and_reloads() {
  page_->load_tickets();
  QVERIFY(tool_idle());
  QComboBox* state_filter_box = find_control<QComboBox>(page_, "cb_sup_tstate");
  // Moved away from "all" first, otherwise its return to index 0 after the submission could not be
  // seen.
  state_filter_box->setCurrentIndex(2);
  page_->filter_changed();
  QVERIFY(tool_idle());
  find_control<QComboBox>(page_, "cb_sup_que")->setCurrentIndex(2);  // "Domains & DNS"
  // A line break, a semicolon and single apostrophes must arrive unchanged. None of the
  // apostrophes is followed directly by a semicolon, so the value is not refused.
  type_ticket("O'Brien's domain", "First line\nsecond line; with a lone ' apostrophe");
  account_.sandbox().clear_calls();

  auto question = answer_message_box(QMessageBox::Yes);
  std::unique_ptr<message_box_seen> done;
  // Two boxes follow each other, the question and then the result. The timer looks every 5 ms and
  // sets up the second answer once the question has been seen; the test of done keeps it from
  // doing so twice. The timer is declared after the objects its lambda refers to, so it is
  // destroyed before them.
  QTimer later;
  QObject::connect(&later, &QTimer::timeout, [&] {
    if (question->shown && !done) done = answer_message_box(QMessageBox::Ok);
  });
  later.start(5);
  find_control<QPushButton>(page_, "btn_sup_tick")->click();
  QVERIFY(tool_idle());
  // The result box may come up after the tool is idle, so this keeps handling events until it is
  // seen or the time runs out.
  QTRY_VERIFY(done && done->shown);

  const auto created = account_.calls_of("support.create_ticket");
  QCOMPARE(created.size(), size_t(1));
  QCOMPARE(command_params(created[0]),
           (params_list{{"ticket_queue", "5"},
                        {"ticket_subject", "O'Brien's domain"},
                        {"ticket_content", "First line\nsecond line; with a lone ' apostrophe"}}));
  const QStringList lines = done->text.split(QStringLiteral("\r\n"));
  QCOMPARE(lines.size(), 2);
  QCOMPARE(lines[0], QStringLiteral("Ticket successfully created."));
  // "Ticket no.: " has 12 characters, so a longer line has a number behind it, and mid(12) cuts
  // out just that number.
  QVERIFY2(lines[1].startsWith("Ticket no.: ") && lines[1].size() > 12, qPrintable(lines[1]));
  const QString number = lines[1].mid(12);

  // The form is empty, the filter back at "all", and the list shows the new ticket.
  QCOMPARE(find_control<QLineEdit>(page_, "edit_sup_sbj")->text(), QString());
  QCOMPARE(find_control<QPlainTextEdit>(page_, "memo_sup_cont")->toPlainText(), QString());
  QCOMPARE(state_filter_box->currentIndex(), 0);
  const auto listed = account_.calls_of("support.get_customer_ticket_data");
  // Exactly one listing: setting the filter back to "all" must not start a second load beside the
  // one after the submission.
  QCOMPARE(listed.size(), size_t(1));
  // Without a state the tool sends the state empty: every ticket.
  QCOMPARE(command_params(listed[0]), (params_list{{"ticket_limit", "20"}, {"ticket_status", ""}}));
  QTableWidget* ticket_grid = find_control<QTableWidget>(page_, "sgrid_sup");
  // The five tickets from the start and the new one.
  QCOMPARE(ticket_grid->rowCount(), 6);
  QVERIFY(column(ticket_grid, 0).contains(number));
}

void tst_support::failed_submission_keeps_form() {
  page_->load_tickets();
  QVERIFY(tool_idle());
  // A subject of blanks only is refused by the provider.
  type_ticket("   ", "Please help.");
  account_.sandbox().clear_calls();
  // Blanks are not an empty subject to the page, so the question is still asked and the ticket
  // goes out to the provider.
  const auto question = answer_message_box(QMessageBox::Yes);
  bool error_shown = false;
  QString error_text;
  // The handler has to press the button itself, as a modal dialog holds up the user interface
  // until it is closed. The flag tells a dialog that never came from one with an empty text.
  const auto error = when_modal<ErrorDialog>([&](ErrorDialog* dialog) {
    error_shown = true;
    error_text = find_control<QLabel>(dialog, "StaticText1")->text();
    find_control<QPushButton>(dialog, "btn_ok")->click();
  });
  find_control<QPushButton>(page_, "btn_sup_tick")->click();
  QVERIFY(tool_idle());
  QVERIFY(error_shown);
  QCOMPARE(error_text, QStringLiteral("ticket_subject not given"));
  QCOMPARE(find_control<QLineEdit>(page_, "edit_sup_sbj")->text(), QStringLiteral("   "));
  QCOMPARE(find_control<QPlainTextEdit>(page_, "memo_sup_cont")->toPlainText(),
           QStringLiteral("Please help."));
  QVERIFY(account_.calls_of("support.get_customer_ticket_data").empty());  // nothing reloaded
  // After an error the page must be usable again, so that the ticket can be corrected and sent.
  QVERIFY(page_->isEnabled());
}

void tst_support::keyboard_and_screen_reader_access() {
  page_->load_tickets();
  QVERIFY(tool_idle());
  QVERIFY(!find_control<QTableWidget>(page_, "sgrid_sup")->accessibleName().isEmpty());
  QCOMPARE(find_control<QPlainTextEdit>(page_, "memo_sup_cont")->accessibleName(),
           QStringLiteral("Ticket text"));
  QCOMPARE(find_control<QLineEdit>(page_, "edit_sup_sbj")->accessibleName(),
           QStringLiteral("Subject"));
  // Tab goes from the filter through the list to the form; Tab in the text leaves it.
  QStringList order;
  find_control<QComboBox>(page_, "cb_sup_tstate")->setFocus();
  for (int i = 0; i < 6; ++i) {
    // Asks the window for its focus widget, which works even when the desktop has not made the
    // window active.
    QWidget* focus = window_->focusWidget();
    QVERIFY(focus);
    // The name is noted before Tab is pressed, so the list starts with the filter box itself. If
    // the grid or the text field kept Tab for itself, its name would appear twice and the button
    // would not be reached in six rounds.
    order << focus->objectName();
    QTest::keyClick(focus, Qt::Key_Tab);
  }
  QCOMPARE(order, (QStringList{"cb_sup_tstate", "sgrid_sup", "cb_sup_que", "edit_sup_sbj",
                               "memo_sup_cont", "btn_sup_tick"}));
}

// The class with Q_OBJECT is defined in a .cpp file, so the code moc makes for it is included
// below, after the class.
QTEST_MAIN(tst_support)
#include "tst_support.moc"
