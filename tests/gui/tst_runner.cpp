// Running the tool with a stand-in: the session's requests one at a time on one child, each with
// its own answer and its three strings intact; the bounds of time and size, a child that dies,
// a program that cannot start; what is never sent twice; and the single runs of the login
// check with the password only on standard input.

#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>

#include "gui_test_helpers.h"
#include "tarnwick/tool/single_run.h"
#include "tarnwick/tool/tool_config.h"
#include "tarnwick/tool/tool_session.h"
#include "tarnwick/widgets/busy_guard.h"

namespace {

const QString session_options = QStringLiteral("'config_file'=>'/x/config.ini';");

// The lines of a run's output joined by "|", for comparing.
QString lines_of(const ToolResult& run) { return run.output.lines().join(u'|'); }

}  // namespace

class tst_runner : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void requests_answered_in_order_by_one_child();
  void strings_arrive_whole_data();
  void strings_arrive_whole();
  void failed_request_is_told_and_never_sent_again_data();
  void failed_request_is_told_and_never_sent_again();
  void requests_behind_a_crash_go_to_a_new_child();
  void changed_login_ends_the_session();
  void ending_now_fails_quietly();
  void runs_of_one_window_leave_another_alone();
  void single_run_password_only_on_standard_input();
  void single_run_bounds_and_failures_data();
  void single_run_bounds_and_failures();
  void handled_failure_keeps_its_reason_data();
  void handled_failure_keeps_its_reason();

 private:
  // Sends the requests named by their parameter strings at once and waits for every answer.
  std::vector<ToolResult> ask(const QStringList& names, const QString& options = {});
  QString tool_log() const { return read_text_file(dir_->filePath("log")); }
  QString tool_file(const QString& id, const char* ext) const {
    return read_text_file(dir_->filePath(id + QLatin1String(ext)));
  }
  [[nodiscard]] int sessions_started() const {
    return int(read_text_file(dir_->filePath("sessions")).count(QStringLiteral("session ")));
  }

  std::unique_ptr<QTemporaryDir> dir_;
  // The runs under test, kept for the whole case as a window keeps them.
  ToolRuns* runs_ = new ToolRuns(QCoreApplication::instance());
};

void tst_runner::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  qputenv("FAKE_TOOL_DIR", dir_->path().toLocal8Bit());
  use_fake_tool();
}

void tst_runner::cleanup() {
  set_tool_path({});
  set_tool_limits({});
  QVERIFY(tool_idle());
}

std::vector<ToolResult> tst_runner::ask(const QStringList& names, const QString& options) {
  ToolSession* session = &runs_->session();
  std::vector<quint64> ids;
  std::vector<ToolResult> results(std::size_t(names.size()));
  std::size_t answered = 0;
  for (const QString& name : names)
    ids.push_back(session->send({command_number::server_list_servers, name, options},
                                session_options, this, [&](quint64 id, const ToolResult& result) {
                                  for (std::size_t i = 0; i < ids.size(); ++i)
                                    if (ids[i] == id) {
                                      results[i] = result;
                                      ++answered;
                                    }
                                }));
  if (!QTest::qWaitFor([&] { return answered == ids.size(); }, 30000)) {
    // Answers still under way go nowhere once this call has returned.
    for (const quint64 id : ids) session->drop(id);
    results.clear();
  }
  return results;
}

// Three requests sent together: one child serves them one after the other, never two at once,
// and each answer is its own.
void tst_runner::requests_answered_in_order_by_one_child() {
  const std::vector<ToolResult> results = ask({"slowA", "B", "C"});
  QCOMPARE(results.size(), std::size_t(3));
  QCOMPARE(lines_of(results[0]), QStringLiteral("run: slowA|command: server.list_servers"));
  QCOMPARE(lines_of(results[1]), QStringLiteral("run: B|command: server.list_servers"));
  QCOMPARE(lines_of(results[2]), QStringLiteral("run: C|command: server.list_servers"));
  QCOMPARE(tool_log(), QStringLiteral("start slowA\nend slowA\nstart B\nend B\nstart C\nend C\n"));
  QCOMPARE(sessions_started(), 1);
  // The same child serves the next load.
  QCOMPARE(ask({"D"}).size(), std::size_t(1));
  QCOMPARE(sessions_started(), 1);
}

void tst_runner::strings_arrive_whole_data() {
  QTest::addColumn<QString>("params");
  QTest::addColumn<QString>("options");
  QTest::newRow("blanks, quotes, apostrophes") << "args 'x'=>'a \"b\"';"
                                               << "'config_file'=>'/home/a b/\"q\"/config.ini';";
  QTest::newRow("letters of several bytes") << "umlaut 'n'=>'Müller – ß';"
                                            << "";
  QTest::newRow("line ends inside a value") << "lines 'x'=>'a\nb';"
                                            << "";
}

// The frame counts bytes, not letters: the tool gets exactly its three strings.
void tst_runner::strings_arrive_whole() {
  QFETCH(QString, params);
  QFETCH(QString, options);
  const std::vector<ToolResult> results = ask({params}, options);
  QCOMPARE(results.size(), std::size_t(1));
  QVERIFY(results[0].ok());
  QCOMPARE(tool_file(params, ".args"),
           QStringLiteral("3\nserver.list_servers\n") + params + u'\n' + options + u'\n');
}

void tst_runner::failed_request_is_told_and_never_sent_again_data() {
  QTest::addColumn<QString>("run");
  QTest::addColumn<int>("failure");
  QTest::addColumn<QString>("message_part");
  QTest::addColumn<bool>("child_ends");
  QTest::newRow("hangs: ended at the time limit")
      << "hang" << int(ToolFailure::time_limit) << "did not finish within" << true;
  QTest::newRow("hangs and ignores the polite request: killed")
      << "hang_stubborn" << int(ToolFailure::time_limit) << "did not finish within" << true;
  QTest::newRow("announces more than the output limit")
      << "flood" << int(ToolFailure::output_limit) << "more than" << true;
  QTest::newRow("dies by a signal") << "crash" << int(ToolFailure::crashed)
                                    << "The tool stopped unexpectedly (signal 9)." << true;
  // The session itself goes on: only that command's run gave up.
  QTest::newRow("exit status without an error line")
      << "exit7" << int(ToolFailure::crashed) << "The tool stopped unexpectedly (exit status 7)."
      << false;
  QTest::newRow("program missing")
      << "missing" << int(ToolFailure::not_started) << "could not be started" << true;
}

// A request that breaks a bound or whose child dies fails with a message the user can read,
// leaves no child behind, is not sent again, and the next request gets a new child.
void tst_runner::failed_request_is_told_and_never_sent_again() {
  QFETCH(QString, run);
  QFETCH(int, failure);
  QFETCH(QString, message_part);
  QFETCH(bool, child_ends);
  // Time enough for a busy machine to start the stand-in.
  // NOLINTNEXTLINE(bugprone-implicit-widening-of-multiplication-result): a constant
  set_tool_limits({std::chrono::milliseconds(5000), 256 * 1024});
  if (run == "missing") set_tool_path(dir_->filePath("no-such-tool"));
  QVERIFY(ask({"warm"}).size() == 1 || run == "missing");
  const qint64 child = runs_->session().child_pid();

  QElapsedTimer clock;
  clock.start();
  const std::vector<ToolResult> results = ask({run});
  QCOMPARE(results.size(), std::size_t(1));
  QCOMPARE(int(results[0].failure), failure);
  QVERIFY(results[0].output.empty());
  QVERIFY2(tool_failure_message(results[0]).contains(message_part),
           qPrintable(tool_failure_message(results[0])));
  QVERIFY2(clock.elapsed() < 20'000, qPrintable(QString::number(clock.elapsed()) + " ms"));
  if (child > 0 && child_ends) QTRY_VERIFY(!process_exists(pid_t(child)));

  set_tool_limits({});
  use_fake_tool();
  const std::vector<ToolResult> after = ask({"after"});
  QCOMPARE(after.size(), std::size_t(1));
  QCOMPARE(after[0].output.value(u"run"), QStringLiteral("after"));
  const QString requests = read_text_file(dir_->filePath("sessions"));
  QCOMPARE(int(requests.count("request " + run + "\n")), run == "missing" ? 0 : 1);
  QCOMPARE(int(requests.count(QStringLiteral("request after\n"))), 1);
}

// Requests queued behind one whose child dies were never written: a new child serves them, and
// the one that was running is not sent again.
void tst_runner::requests_behind_a_crash_go_to_a_new_child() {
  const std::vector<ToolResult> results = ask({"A", "crash", "B"});
  QCOMPARE(results.size(), std::size_t(3));
  QVERIFY(results[0].ok());
  QCOMPARE(results[1].failure, ToolFailure::crashed);
  QVERIFY(results[2].ok());
  QCOMPARE(results[2].output.value(u"run"), QStringLiteral("B"));
  QCOMPARE(tool_log(), QStringLiteral("start A\nend A\nstart B\nend B\n"));
  QCOMPARE(sessions_started(), 2);
  QCOMPARE(int(read_text_file(dir_->filePath("sessions")).count(QStringLiteral("request crash"))),
           1);
}

// After a change of the stored login, the next request starts a session with the new data.
void tst_runner::changed_login_ends_the_session() {
  QCOMPARE(ask({"before"}).size(), std::size_t(1));
  const qint64 child = runs_->session().child_pid();
  QVERIFY(child > 0);
  runs_->session().end_session();
  QTRY_VERIFY(!process_exists(pid_t(child)));
  QCOMPARE(ask({"after"}).size(), std::size_t(1));
  QCOMPARE(sessions_started(), 2);
}

// What tarnwick does when it ends: the running request and the queued ones end at once, without
// a message to show.
void tst_runner::ending_now_fails_quietly() {
  QTimer::singleShot(300, this, [this] { runs_->end_running(); });
  const std::vector<ToolResult> results = ask({"hang", "next"});
  QCOMPARE(results.size(), std::size_t(2));
  for (const ToolResult& result : results) {
    QCOMPARE(result.failure, ToolFailure::ended);
    QVERIFY(tool_failure_message(result).isEmpty());
  }
  QVERIFY(!read_text_file(dir_->filePath("sessions")).contains("request next"));
}

// Each window's tool runs are its own: ending one window's runs leaves another window's request
// to its answer, and each is busy only with its own work.
void tst_runner::runs_of_one_window_leave_another_alone() {
  ToolRuns other;
  std::optional<ToolResult> ended;
  std::optional<ToolResult> answered;
  QObject receiver;  // no answer is handed out once the case has ended
  runs_->session().send({command_number::server_list_servers, QStringLiteral("hang"), {}},
                        session_options, &receiver,
                        [&ended](quint64, const ToolResult& result) { ended = result; });
  other.session().send({command_number::server_list_servers, QStringLiteral("B"), {}},
                       session_options, &receiver,
                       [&answered](quint64, const ToolResult& result) { answered = result; });
  QVERIFY(runs_->busy());
  QVERIFY(other.busy());
  QTRY_VERIFY(read_text_file(dir_->filePath("sessions")).contains("request hang"));
  runs_->end_running();
  QTRY_VERIFY_WITH_TIMEOUT(ended && answered, 30000);
  QCOMPARE(ended->failure, ToolFailure::ended);
  QVERIFY(answered->ok());
  QCOMPARE(answered->output.value(u"run"), QStringLiteral("B"));
  QVERIFY(!runs_->busy());
  QVERIFY(!other.busy());
}

void tst_runner::single_run_password_only_on_standard_input() {
  const QString password = QStringLiteral("pw-4711-secret");
  ToolResult result;
  bool done = false;
  runs_->run_single(command_number::check_auth, QStringLiteral("auth"), session_options, password,
                    this, [&](const ToolResult& r) {
                      result = r;
                      done = true;
                    });
  QVERIFY(!done);  // never from inside the call
  QVERIFY(tool_busy());
  QTRY_VERIFY(done);
  QVERIFY(result.ok());
  QCOMPARE(tool_file("auth", ".stdin"), password + QStringLiteral("\r\n"));
  QCOMPARE(tool_file("auth", ".args"),
           QStringLiteral("3\ncheck_auth\nauth\n") + session_options + u'\n');
  QVERIFY(!tool_log().contains(password));
  QCOMPARE(sessions_started(), 0);  // the login check is no session request
}

void tst_runner::single_run_bounds_and_failures_data() {
  QTest::addColumn<QString>("run");
  QTest::addColumn<int>("failure");
  QTest::addColumn<QString>("message_part");
  QTest::newRow("hangs") << "hang" << int(ToolFailure::time_limit) << "did not finish within";
  QTest::newRow("floods") << "flood" << int(ToolFailure::output_limit) << "more than";
  QTest::newRow("missing") << "missing" << int(ToolFailure::not_started) << "could not be started";
}

void tst_runner::single_run_bounds_and_failures() {
  QFETCH(QString, run);
  QFETCH(int, failure);
  QFETCH(QString, message_part);
  set_tool_limits({std::chrono::milliseconds(1500), 256 * 1024});
  if (run == "missing")
    set_tool_path(dir_->filePath("no-such-tool"));
  else
    set_tool_path(QStringLiteral(FAKE_TOOL));
  ToolResult result;
  bool done = false;
  runs_->run_single(command_number::check_client_version, run, {}, {}, this,
                    [&](const ToolResult& r) {
                      result = r;
                      done = true;
                    });
  QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
  QCOMPARE(int(result.failure), failure);
  QVERIFY2(tool_failure_message(result).contains(message_part),
           qPrintable(tool_failure_message(result)));
  const pid_t pid = tool_file(run, ".pid").trimmed().toInt();
  if (pid > 0) QVERIFY2(!process_exists(pid), "the tool was left running");
}

// A failure the tool handled ends with status 1 and an "error: " line: its output is read like any
// other (never "the tool stopped unexpectedly"), and the last reason line of its standard error,
// within the bound, comes with it. Single runs and session requests alike.
void tst_runner::handled_failure_keeps_its_reason_data() {
  QTest::addColumn<QString>("run");
  QTest::addColumn<bool>("in_session");
  QTest::addColumn<QString>("reason");
  QTest::newRow("single run") << "offline1" << false << "connection to 127.0.0.1:9 refused";
  QTest::newRow("session request") << "offline2" << true << "connection to 127.0.0.1:9 refused";
  QTest::newRow("fault without reason") << "fault1" << true << "";
  QTest::newRow("reason past the bound, single run") << "noisy1" << false << "";
  QTest::newRow("reason past the bound, session") << "noisy2" << true << "";
}

void tst_runner::handled_failure_keeps_its_reason() {
  QFETCH(QString, run);
  QFETCH(bool, in_session);
  QFETCH(QString, reason);
  ToolResult result;
  if (in_session) {
    const std::vector<ToolResult> results = ask({run});
    QCOMPARE(results.size(), std::size_t(1));
    result = results[0];
  } else {
    bool done = false;
    runs_->run_single(command_number::check_client_version, run, {}, {}, this,
                      [&](const ToolResult& r) {
                        result = r;
                        done = true;
                      });
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
  }
  QVERIFY2(result.ok(), qPrintable(tool_failure_message(result)));
  QVERIFY(result.output.has_error());
  QCOMPARE(result.reason, reason);
}

QTEST_MAIN(tst_runner)
#include "tst_runner.moc"
