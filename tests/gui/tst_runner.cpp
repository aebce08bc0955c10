// The tool runner with a stand-in tool: one run at a time, each with its own output, the
// password only on standard input, failed starts, and the bounds of time and output size.

#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cerrno>

#include "gui_test_helpers.h"
#include "tarnwick/tool/tool_runner.h"

namespace {

// The lines of a run's output joined by "|", for comparing.
QString lines_of(const ToolResult& run) { return run.output.lines().join(u'|'); }

}  // namespace

class tst_runner : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void runs_are_one_at_a_time_with_own_output();
  void runs_wake_on_hand_over();
  void password_only_on_standard_input();
  void arguments_arrive_whole();
  void missing_tool_is_reported_and_next_run_works();
  void limits_end_the_run_data();
  void limits_end_the_run();
  void running_tool_is_ended_on_request();
  void wait_ms_serves_events();

 private:
  QString tool_log() const { return read_text_file(dir_->filePath("log")); }
  QString tool_file(const QString& id, const char* ext) const {
    return read_text_file(dir_->filePath(id + QLatin1String(ext)));
  }

  std::unique_ptr<QTemporaryDir> dir_;
};

void tst_runner::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  qputenv("FAKE_TOOL_DIR", dir_->path().toLocal8Bit());
  set_tool_path(QStringLiteral(FAKE_TOOL));
}

void tst_runner::cleanup() {
  set_tool_path({});
  set_tool_limits({});
  QVERIFY(!tool_busy());
}

// A second action started from a timer while the first one waits: two children one after the
// other, never at the same time, each action with its own output.
void tst_runner::runs_are_one_at_a_time_with_own_output() {
  ToolResult inner;
  bool requested_while_busy = false;
  QTimer::singleShot(100, this, [&] {
    requested_while_busy = tool_busy();
    inner = run_tool(command_number::server_list_servers, QStringLiteral("B"), {});
  });
  const ToolResult outer =
      run_tool(command_number::server_list_servers, QStringLiteral("slowA"), {});

  QVERIFY(requested_while_busy);
  QVERIFY(outer.ok());
  QVERIFY(inner.ok());
  QCOMPARE(lines_of(outer), QStringLiteral("run: slowA|command: server.list_servers"));
  QCOMPARE(lines_of(inner), QStringLiteral("run: B|command: server.list_servers"));
  QCOMPARE(tool_log(), QStringLiteral("start slowA\nend slowA\nstart B\nend B\n"));
}

// The caller wakes when the output is handed over, not on a polling period: four runs of a tool
// that answers at once take far less than four periods of half a second.
void tst_runner::runs_wake_on_hand_over() {
  QElapsedTimer clock;
  clock.start();
  for (const char* id : {"q1", "q2", "q3", "q4"}) {
    const ToolResult run =
        run_tool(command_number::domain_get_domain_orders, QString::fromLatin1(id), {});
    QVERIFY(run.ok());
    QCOMPARE(run.output.value(u"run"), QLatin1String(id));
  }
  QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed()) + " ms"));
}

void tst_runner::password_only_on_standard_input() {
  const QString password = QStringLiteral("pw-4711-secret");
  const ToolResult with_input =
      run_tool(command_number::check_auth, QStringLiteral("auth"),
               QStringLiteral("'config_file'=>'/x/config.ini';"), password);
  QVERIFY(with_input.ok());
  QCOMPARE(tool_file("auth", ".stdin"), password + QStringLiteral("\r\n"));
  QVERIFY(!tool_file("auth", ".args").contains(password));
  QVERIFY(!tool_log().contains(password));

  // Without an input text standard input is closed at once: the tool sees an empty input and
  // does not wait for more.
  QVERIFY(run_tool(command_number::server_list_servers, QStringLiteral("noinput"), {}).ok());
  QCOMPARE(tool_file("noinput", ".stdin"), QString());
}

// Blanks, double quotes and apostrophes inside the strings do not split or extend the command
// line: the tool gets exactly three arguments.
void tst_runner::arguments_arrive_whole() {
  const QString options = QStringLiteral("'config_file'=>'/home/a b/\"q\"/config.ini';");
  QVERIFY(run_tool(command_number::domain_dns_create_record, QStringLiteral("args 'x'=>'a \"b\"';"),
                   options)
              .ok());
  QCOMPARE(tool_file("args 'x'=>'a \"b\"';", ".args"),
           QStringLiteral("3\ndomain.dns_create_record\nargs 'x'=>'a \"b\"';\n") + options + u'\n');
  // A command number outside the table gives an empty command name.
  QVERIFY(run_tool(30, QStringLiteral("unknown"), {}).ok());
  QCOMPARE(tool_file("unknown", ".args"), QStringLiteral("3\n\nunknown\n\n"));
}

void tst_runner::missing_tool_is_reported_and_next_run_works() {
  const QString missing = dir_->filePath("no-such-tool");
  set_tool_path(missing);
  const auto box = answer_message_box(QMessageBox::Ok);
  const ToolResult failed = run_tool(command_number::server_list_servers, QStringLiteral("m"), {});
  // The runner itself shows nothing; the caller shows the failure once its overlay is gone.
  QCOMPARE(failed.failure, ToolFailure::not_started);
  QVERIFY(failed.output.empty());
  QVERIFY(!box->shown);
  QVERIFY(!tool_busy());
  show_tool_failure(nullptr, failed);
  QVERIFY(box->shown);
  QCOMPARE(box->title, QStringLiteral("Error"));
  QVERIFY2(box->text.contains(missing), qPrintable(box->text));

  set_tool_path(QStringLiteral(FAKE_TOOL));
  const ToolResult next =
      run_tool(command_number::server_list_servers, QStringLiteral("after"), {});
  QVERIFY(next.ok());
  QCOMPARE(next.output.value(u"run"), QStringLiteral("after"));
}

void tst_runner::limits_end_the_run_data() {
  QTest::addColumn<QString>("run");
  QTest::addColumn<int>("failure");
  QTest::addColumn<QString>("message_part");
  QTest::newRow("hangs: ended at the time limit")
      << "hang" << int(ToolFailure::time_limit) << "did not finish within";
  QTest::newRow("hangs and ignores the polite request: killed")
      << "hang_stubborn" << int(ToolFailure::time_limit) << "did not finish within";
  QTest::newRow("floods: ended at the output limit")
      << "flood" << int(ToolFailure::output_limit) << "more than";
}

// A tool that hangs or floods is ended; the run reports a failure the user can read, nothing of
// the output is kept, no child is left, and the next run works.
void tst_runner::limits_end_the_run() {
  QFETCH(QString, run);
  QFETCH(int, failure);
  QFETCH(QString, message_part);
  // NOLINTNEXTLINE(bugprone-implicit-widening-of-multiplication-result): a constant
  set_tool_limits({std::chrono::milliseconds(700), 256 * 1024});

  QElapsedTimer clock;
  clock.start();
  const ToolResult result = run_tool(command_number::server_get_details, run, {});
  QCOMPARE(int(result.failure), failure);
  QVERIFY(result.output.empty());
  QVERIFY2(tool_failure_message(result).contains(message_part),
           qPrintable(tool_failure_message(result)));
  QVERIFY(!tool_busy());
  const pid_t pid = tool_file(run, ".pid").trimmed().toInt();
  QVERIFY(pid > 0);
  QVERIFY2(!process_exists(pid), "the tool was left running");
  // Well before the tool's own end (60 s; the flood never ends).
  QVERIFY2(clock.elapsed() < 10'000, qPrintable(QString::number(clock.elapsed()) + " ms"));

  QVERIFY(run_tool(command_number::server_get_details, QStringLiteral("after"), {}).ok());
}

// What tarnwick does when it ends (window closed, termination signal): the run under way is
// ended at once and its caller learns that, without a message to show.
void tst_runner::running_tool_is_ended_on_request() {
  QTimer::singleShot(200, this, [] { end_running_tool(); });
  QElapsedTimer clock;
  clock.start();
  const ToolResult result =
      run_tool(command_number::server_get_details, QStringLiteral("hang"), {});
  QCOMPARE(result.failure, ToolFailure::ended);
  QVERIFY(tool_failure_message(result).isEmpty());
  QVERIFY(clock.elapsed() < 10'000);
  const pid_t pid = tool_file("hang", ".pid").trimmed().toInt();
  QVERIFY(pid > 0);
  QVERIFY(!process_exists(pid));
}

void tst_runner::wait_ms_serves_events() {
  bool served = false;
  QTimer::singleShot(0, this, [&] { served = true; });
  QElapsedTimer clock;
  clock.start();
  wait_ms(60);
  QVERIFY(clock.elapsed() >= 60);
  QVERIFY(served);
}

QTEST_MAIN(tst_runner)
#include "tst_runner.moc"
