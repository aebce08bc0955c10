// Loads and actions as tables of steps on the tool session, with a stand-in tool: the order of
// the steps and what each makes from earlier answers, what ends a run (an error that stops, one
// that every later run repeats, a failed tool, the session child dying), Cancel and Escape in
// the loading dialog, and the window refusing close requests while a load runs.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>
#include <optional>

#include "gui_test_helpers.h"
#include "tarnwick/dialogs/error_dialog.h"
#include "tarnwick/dialogs/loading_dialog.h"
#include "tarnwick/pages/busy_steps.h"
#include "tarnwick/tool/step_queue.h"
#include "tarnwick/user_folders.h"
#include "tarnwick/widgets/busy_guard.h"
#include "tarnwick/widgets/wait_overlay.h"

Q_DECLARE_METATYPE(StepOutcome::End)
Q_DECLARE_METATYPE(StepOutcome)

namespace {

// A step sending the run `name` (the stand-in's parameter string names the run).
ToolStep named(const QString& name, bool show_error = true, bool stop_on_error = false) {
  return {.command = command_number::server_get_details,
          .make = [name](ArgumentString& params, ArgumentString&) { params.add_pairs(name); },
          .show_error = show_error,
          .stop_on_error = stop_on_error};
}

}  // namespace

class tst_step_queue : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void lasting_failures_data();
  void lasting_failures();
  void steps_run_in_order_from_earlier_answers();
  void what_ends_a_run_data();
  void what_ends_a_run();
  void cancel_ends_the_load_after_the_running_request_data();
  void cancel_ends_the_load_after_the_running_request();
  void crash_of_the_session_child_fails_the_load_and_is_told();
  void close_requests_during_a_load_are_refused();
  void steps_sent_together_are_read_in_turn();
  void handed_up_error_or_notice_holds_the_queue_data();
  void handed_up_error_or_notice_holds_the_queue();
  void error_dialog_opens_after_the_queue_handed_it_up();

 private:
  // Runs `steps` with a bare queue and waits for its end; notes the errors handed up.
  StepOutcome run(std::vector<ToolStep> steps);
  [[nodiscard]] QStringList runs_started() const {
    QStringList runs;
    for (const QString& line : read_text_file(dir_->filePath("log")).split(u'\n'))
      if (line.startsWith("start ")) runs << line.mid(6);
    return runs;
  }

  QTemporaryDir home_;
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<QWidget> window_;
  LoadingDialog* loading_ = nullptr;
  // The tool runs kept for the whole case (as a window keeps them), and the window's overlay
  // and dialogs.
  RunContext context_;
  QStringList errors_shown_;
};

void tst_step_queue::initTestCase() {
  QVERIFY(home_.isValid());
  qputenv("USERPROFILE", QFile::encodeName(home_.filePath("profile")));
  qputenv("XDG_DATA_HOME", QFile::encodeName(home_.filePath("data")));
  QDir().mkpath(home_.filePath("profile"));
  prepare_user_folders();
  context_.tools = new ToolRuns(QCoreApplication::instance());
}

void tst_step_queue::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  qputenv("FAKE_TOOL_DIR", dir_->path().toLocal8Bit());
  use_fake_tool();
  errors_shown_.clear();
  window_ = std::make_unique<QWidget>();
  window_->resize(400, 300);
  context_.overlay = new WaitOverlay(window_.get());
  context_.errors = new ErrorDialog(window_.get());
  loading_ = new LoadingDialog(window_.get());
  context_.loading = loading_;
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void tst_step_queue::cleanup() {
  QVERIFY(tool_idle());
  window_.reset();
  qunsetenv("FAKE_TOOL_DELAY");
  set_tool_path({});
}

StepOutcome tst_step_queue::run(std::vector<ToolStep> steps) {
  StepQueue queue(*context_.tools, std::move(steps), settings_arguments().text());
  StepOutcome outcome;
  bool ended = false;
  connect(&queue, &StepQueue::show_error, this,
          [this](const api_error& error) { errors_shown_ << error.message; });
  connect(&queue, &StepQueue::finished, this, [&](const StepOutcome& o) {
    outcome = o;
    ended = true;
  });
  queue.start();
  // The first request is under way; nothing has been answered inside start().
  if (!ended && !QTest::qWaitFor([&ended] { return ended; }, 30000))
    outcome.end = StepOutcome::End::cancelled;
  return outcome;
}

void tst_step_queue::lasting_failures_data() {
  QTest::addColumn<QByteArray>("output");
  QTest::addColumn<bool>("lasting");
  QTest::newRow("no connection") << QByteArray("\r\nerror: Unable to connect to the server!\r\n")
                                 << true;
  QTest::newRow("outdated tool") << QByteArray(
                                        "error: Current Version is outdated! Please update.\r\n")
                                 << true;
  QTest::newRow("login refused") << QByteArray("error: Authentication failed\r\ncode: 10033\r\n")
                                 << true;
  QTest::newRow("account locked") << QByteArray("error: locked\r\ncode: 10036\r\n") << true;
  QTest::newRow("no right for one command")
      << QByteArray("error: no right\r\ncode: 10039\r\n") << false;
  QTest::newRow("a fault of the command")
      << QByteArray("error: not found\r\ncode: 10201\r\n") << false;
  QTest::newRow("the words inside a value")
      << QByteArray("subject: error: Unable to connect to the server!\r\n") << false;
  QTest::newRow("success") << QByteArray("status: 100\r\n") << false;
}

void tst_step_queue::lasting_failures() {
  QFETCH(QByteArray, output);
  QFETCH(bool, lasting);
  QCOMPARE(is_lasting_failure(OutputLines::from_bytes(output)), lasting);
}

// Each step is sent after the answer before it; its parameters come from what earlier steps
// read, a step that does not run sends nothing, and its progress is reported all the same. A
// step's begin comes after the answers before it and before its run condition, also for a step
// that does not run.
void tst_step_queue::steps_run_in_order_from_earlier_answers() {
  QString first_answer;
  QString taken_over;
  QList<int> percents;
  std::vector<ToolStep> steps;
  steps.push_back(
      {.command = command_number::server_get_details,
       .make = [](ArgumentString& params, ArgumentString&) { params.add_pairs(u"slow_first"); },
       .percent = 0,
       .progress = QStringLiteral("first"),
       .read = [&](const OutputLines& out) { first_answer = out.value(u"run"); }});
  steps.push_back({.command = command_number::server_ipv6addr_get_reverse,
                   .begin = [&] { taken_over = first_answer; },
                   .runs = [&] { return taken_over.isEmpty(); },
                   .percent = 30,
                   .progress = QStringLiteral("skipped")});
  steps.push_back({.command = command_number::server_get_traffic_graph,
                   .make =
                       [&](ArgumentString& params, ArgumentString& options) {
                         params.add_pairs(QStringLiteral("second_") + first_answer);
                         options.add(u"output_file", u"/x/graph.png");
                       },
                   .percent = 60,
                   .progress = QStringLiteral("second")});
  StepQueue queue(*context_.tools, std::move(steps),
                  QStringLiteral("'config_file'=>'/x/config.ini';"));
  connect(&queue, &StepQueue::progress, this,
          [&](int percent, const QString&) { percents << percent; });
  QSignalSpy finished(&queue, &StepQueue::finished);
  queue.start();
  QVERIFY(finished.isEmpty());
  QVERIFY(finished.wait(30000));
  QCOMPARE(finished.first().first().value<StepOutcome>().end, StepOutcome::End::completed);
  QCOMPARE(runs_started(), (QStringList{"slow_first", "second_slow_first"}));
  QCOMPARE(percents, (QList<int>{0, 30, 60}));
  QCOMPARE(taken_over, first_answer);
  QVERIFY(!taken_over.isEmpty());
  QCOMPARE(read_text_file(dir_->filePath("second_slow_first.args")),
           QStringLiteral("3\nserver.get_traffic_graph\nsecond_slow_first\n'config_file'=>'/x/"
                          "config.ini'; 'output_file'=>'/x/graph.png';\n"));
}

void tst_step_queue::what_ends_a_run_data() {
  QTest::addColumn<QString>("failing");
  QTest::addColumn<bool>("show_error");
  QTest::addColumn<bool>("stop_on_error");
  QTest::addColumn<StepOutcome::End>("end");
  QTest::addColumn<QStringList>("runs");
  QTest::addColumn<QStringList>("shown");
  const QStringList all{"A", "X", "B"};
  const QStringList stopped{"A", "X"};
  QTest::newRow("a fault shown, the load goes on")
      << "fault" << true << false << StepOutcome::End::completed << all
      << QStringList{"Permission denied!"};
  QTest::newRow("a fault kept quiet")
      << "fault" << false << false << StepOutcome::End::completed << all << QStringList{};
  QTest::newRow("a fault that stops the action")
      << "fault" << true << true << StepOutcome::End::stopped_on_error << stopped
      << QStringList{"Permission denied!"};
  QTest::newRow("no connection, even on a quiet step: told once, nothing more runs")
      << "offline" << false << false << StepOutcome::End::lasting_failure << stopped
      << QStringList{"Unable to connect to the server!"};
  QTest::newRow("login refused") << "refused" << false << false << StepOutcome::End::lasting_failure
                                 << stopped
                                 << QStringList{
                                        "Authentication failed: Invalid user data, please "
                                        "check your data!"};
  QTest::newRow("outdated tool") << "outdated" << true << false << StepOutcome::End::lasting_failure
                                 << stopped
                                 << QStringList{"Current Version is outdated! Please update."};
  QTest::newRow("the tool fails") << "crash" << true << false << StepOutcome::End::tool_failure
                                  << QStringList{"A", "B"} << QStringList{};
}

void tst_step_queue::what_ends_a_run() {
  QFETCH(QString, failing);
  QFETCH(bool, show_error);
  QFETCH(bool, stop_on_error);
  QFETCH(StepOutcome::End, end);
  QFETCH(QStringList, runs);
  QFETCH(QStringList, shown);
  const StepOutcome outcome =
      run({named("A"), named(failing, show_error, stop_on_error), named("B")});
  QCOMPARE(outcome.end, end);
  QStringList expected_runs = runs;
  expected_runs.replaceInStrings(QStringLiteral("X"), failing);
  if (end == StepOutcome::End::tool_failure) {
    // The run that killed the session is not run by the tool; the next one never was sent.
    QCOMPARE(runs_started(), QStringList{"A"});
    QCOMPARE(outcome.failed_run.failure, ToolFailure::crashed);
  } else {
    QCOMPARE(runs_started(), expected_runs);
  }
  QCOMPARE(errors_shown_, shown);
}

void tst_step_queue::cancel_ends_the_load_after_the_running_request_data() {
  QTest::addColumn<bool>("by_key");
  QTest::newRow("Cancel button") << false;
  QTest::newRow("Escape") << true;
}

// Cancel in the loading dialog: the request under way is answered and read, nothing more is
// sent, the dialog closes and the window is usable again.
void tst_step_queue::cancel_ends_the_load_after_the_running_request() {
  QFETCH(bool, by_key);
  qputenv("FAKE_TOOL_DELAY", "0.5");
  QStringList read;
  std::optional<StepOutcome> outcome;
  std::vector<ToolStep> steps;
  for (const char* name : {"one", "two", "three"}) {
    ToolStep step = named(QString::fromLatin1(name));
    step.percent = 10;
    step.progress = QStringLiteral("Loading");
    step.read = [&read](const OutputLines& out) { read << out.value(u"run"); };
    steps.push_back(std::move(step));
  }
  run_busy_steps(context_,
                 {.window = window_.get(),
                  .loading_dialog = true,
                  .last_progress = QStringLiteral("Done"),
                  .done = [&outcome](const StepOutcome& o) { outcome = o; }},
                 std::move(steps));
  QVERIFY(loading_->isVisible());
  QVERIFY(BusyGuard::is_busy(window_.get()));
  QTRY_VERIFY(runs_started().contains("one"));
  if (by_key)
    QTest::keyClick(loading_, Qt::Key_Escape);
  else
    QTest::mouseClick(find_control<QPushButton>(loading_, "btn_cancel"), Qt::LeftButton);
  QVERIFY(loading_->isVisible());  // open until the running request is answered
  QVERIFY(tool_idle());
  QVERIFY(outcome);
  QCOMPARE(outcome->end, StepOutcome::End::cancelled);
  QCOMPARE(read, QStringList{"one"});
  QCOMPARE(runs_started(), QStringList{"one"});
  QVERIFY(!loading_->isVisible());
  QVERIFY(!BusyGuard::is_busy(window_.get()));
  QVERIFY(window_->isEnabled());
}

// The session child dies during a load: the load ends there with the failure told once the
// overlay is gone; nothing is sent again, and the next load gets a new child.
void tst_step_queue::crash_of_the_session_child_fails_the_load_and_is_told() {
  bool overlay_gone_when_told = false;
  const auto watch = when_modal<QMessageBox>([&](QMessageBox* box) {
    overlay_gone_when_told = !BusyGuard::is_busy(window_.get());
    box->accept();
  });
  std::optional<StepOutcome> outcome;
  run_busy_steps(
      context_,
      {.window = window_.get(), .done = [&outcome](const StepOutcome& o) { outcome = o; }},
      {named("A"), named("crash"), named("B")});
  QVERIFY(tool_idle());
  QVERIFY(outcome);
  QCOMPARE(outcome->end, StepOutcome::End::tool_failure);
  QVERIFY(overlay_gone_when_told);
  QCOMPARE(runs_started(), QStringList{"A"});
  const QString sessions = read_text_file(dir_->filePath("sessions"));
  QCOMPARE(int(sessions.count(QStringLiteral("request crash"))), 1);
  QVERIFY(!sessions.contains("request B"));

  QCOMPARE(run({named("C")}).end, StepOutcome::End::completed);
  QCOMPARE(runs_started(), (QStringList{"A", "C"}));
}

// Steps marked together go out at once; each one's begin, progress and answer still come in
// turn, one passed over by its `runs` is skipped, and an answer that arrives while an earlier
// one's error dialog is open waits until that dialog is closed.
void tst_step_queue::steps_sent_together_are_read_in_turn() {
  QStringList read;
  QList<int> percents;
  QString begun_after;
  bool dialog_saw_b_read = true;
  const auto watch = when_modal<ErrorDialog>([&](ErrorDialog* d) {
    // The answer of B comes while the dialog is open; it is read only after.
    QTRY_VERIFY(read_text_file(dir_->filePath("log")).contains("end B"));
    QTest::qWait(50);
    dialog_saw_b_read = read.contains("B");
    d->close();
  });
  std::vector<ToolStep> steps;
  for (const char* name : {"A", "fault", "skipped", "B"}) {
    ToolStep step = named(QString::fromLatin1(name));
    step.together = !steps.empty();
    step.percent = int(steps.size()) * 10;  // 0, 10, 20, 30
    step.progress = QString::fromLatin1(name);
    if (step.progress == u"skipped") step.runs = [] { return false; };
    if (step.progress == u"B") step.begin = [&] { begun_after = read.join(u','); };
    step.read = [&read](const OutputLines& out) { read << out.value(u"run"); };
    steps.push_back(std::move(step));
  }
  std::optional<StepOutcome> outcome;
  StepQueue queue(*context_.tools, std::move(steps), settings_arguments().text());
  connect(&queue, &StepQueue::progress, this,
          [&](int percent, const QString&) { percents << percent; });
  connect(&queue, &StepQueue::show_error, this,
          [this](const api_error& error) { show_api_error(context_.errors, error); });
  connect(&queue, &StepQueue::finished, this, [&outcome](const StepOutcome& o) { outcome = o; });
  queue.start();
  QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 30000);
  QCOMPARE(outcome->end, StepOutcome::End::completed);
  QCOMPARE(runs_started(), (QStringList{"A", "fault", "B"}));
  QCOMPARE(read.join(u','), QStringLiteral("A,B"));
  QCOMPARE(percents, (QList<int>{0, 10, 20, 30}));
  QCOMPARE(begun_after, QStringLiteral("A"));
  QVERIFY(!dialog_saw_b_read);
}

void tst_step_queue::handed_up_error_or_notice_holds_the_queue_data() {
  QTest::addColumn<QString>("first");  // fault*: its error is handed up; otherwise its notice
  QTest::addColumn<bool>("hold");
  QTest::addColumn<QStringList>("order");
  const QStringList held = {"handed up", "event loop", "rest", "begin B"};
  const QStringList not_held = {"handed up", "rest", "begin B", "event loop"};
  QTest::newRow("error, held") << "fault" << true << held;
  QTest::newRow("error, not held") << "fault" << false << not_held;
  QTest::newRow("notice, held") << "A" << true << held;
  QTest::newRow("notice, not held") << "A" << false << not_held;
}

// An error or a notice handed up by a queue that its handler holds: the rest of the step (its
// read_error, the notice's `then`) and the next step wait until the event loop has run and the
// queue is resumed. Without a hold they follow at once, inside the answer's handling.
void tst_step_queue::handed_up_error_or_notice_holds_the_queue() {
  QFETCH(QString, first);
  QFETCH(bool, hold);
  QFETCH(QStringList, order);
  QStringList seen;
  ToolStep step = named(first);
  step.read_error = [&seen](const OutputLines&) { seen << "rest"; };
  step.notice = [&seen] {
    return StepNotice{.text = QStringLiteral("told"), .then = [&seen] { seen << "rest"; }};
  };
  ToolStep next = named("B");
  next.begin = [&seen] { seen << "begin B"; };
  std::vector<ToolStep> steps;
  steps.push_back(std::move(step));
  steps.push_back(std::move(next));
  StepQueue queue(*context_.tools, std::move(steps), settings_arguments().text());
  const auto handed_up = [&] {
    seen << "handed up";
    if (hold) queue.hold();
    QTimer::singleShot(0, this, [&] {
      seen << "event loop";
      queue.resume();
    });
  };
  connect(&queue, &StepQueue::show_error, this, handed_up);
  connect(&queue, &StepQueue::tell, this, handed_up);
  std::optional<StepOutcome> outcome;
  connect(&queue, &StepQueue::finished, this, [&outcome](const StepOutcome& o) { outcome = o; });
  queue.start();
  QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 30000);
  QCOMPARE(outcome->end, StepOutcome::End::completed);
  QCOMPARE(seen, order);
  QVERIFY(!queue.held());
}

// The error dialog of a load opens from the event loop once the queue has handed the error up
// and stopped: the next step has not begun while it is open, and goes on once it is closed.
void tst_step_queue::error_dialog_opens_after_the_queue_handed_it_up() {
  bool held_while_open = false;
  bool next_begun_while_open = true;
  bool next_begun = false;
  const auto watch = when_modal<ErrorDialog>([&](ErrorDialog* d) {
    const auto* queue = window_->findChild<StepQueue*>();
    held_while_open = queue && queue->held();
    next_begun_while_open = next_begun;
    d->close();
  });
  ToolStep next = named("B");
  next.begin = [&next_begun] { next_begun = true; };
  std::vector<ToolStep> steps;
  steps.push_back(named("fault"));
  steps.push_back(std::move(next));
  std::optional<StepOutcome> outcome;
  run_busy_steps(
      context_,
      {.window = window_.get(), .done = [&outcome](const StepOutcome& o) { outcome = o; }},
      std::move(steps));
  QVERIFY(tool_idle());
  QVERIFY(outcome);
  QCOMPARE(outcome->end, StepOutcome::End::completed);
  QVERIFY(held_while_open);
  QVERIFY(!next_begun_while_open);
  QVERIFY(next_begun);
  QCOMPARE(runs_started(), (QStringList{"fault", "B"}));
}

// While a load runs the window refuses to close (its close button and a close from the program
// alike); the load goes on to its end, and then the window closes.
void tst_step_queue::close_requests_during_a_load_are_refused() {
  qputenv("FAKE_TOOL_DELAY", "0.3");
  bool ended = false;
  run_busy_steps(context_,
                 {.window = window_.get(), .done = [&ended](const StepOutcome&) { ended = true; }},
                 {named("one"), named("two")});
  // run_busy_steps returned at once: the load goes on in the event loop.
  QVERIFY(!ended);
  QVERIFY(tool_busy());
  QTRY_VERIFY(runs_started().contains("one"));
  QVERIFY(!window_->close());
  QVERIFY(window_->isVisible());
  QTest::keyClick(window_.get(), Qt::Key_Escape);
  QVERIFY(tool_idle());
  QVERIFY(ended);
  QCOMPARE(runs_started(), (QStringList{"one", "two"}));
  QVERIFY(window_->isVisible());
  QVERIFY(window_->close());
}

QTEST_MAIN(tst_step_queue)
#include "tst_step_queue.moc"
