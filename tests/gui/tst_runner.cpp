// The tool runner: joined output, value reading, the check of typed values, and runs of a
// stand-in tool (one at a time, own output, password only on standard input, failed starts).

#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "gui_test_helpers.h"
#include "tarnwick/start_cmd.h"

namespace {

QString read_file(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

}  // namespace

class tst_runner : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void join_output_data();
  void join_output();
  void get_value_data();
  void get_value();
  void value_allowed_data();
  void value_allowed();

  void runs_are_one_at_a_time_with_own_output();
  void runs_wake_on_hand_over();
  void password_only_on_standard_input();
  void arguments_arrive_whole();
  void missing_tool_is_reported_and_next_run_works();
  void wait_ms_serves_events();

 private:
  QString tool_log() const { return read_file(dir_->filePath("log")); }
  QString tool_file(const QString& id, const char* ext) const {
    return read_file(dir_->filePath(id + QLatin1String(ext)));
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
  QVERIFY(!tool_busy());
}

void tst_runner::join_output_data() {
  QTest::addColumn<QByteArray>("output");
  QTest::addColumn<QString>("joined");
  QTest::newRow("empty output") << QByteArray() << QString();
  QTest::newRow("empty middle line") << QByteArray("status: 100\r\n\r\nserver name: alpha\r\n")
                                     << QString(R"("status: 100";"";"server name: alpha";)");
  QTest::newRow("lone LF and lone CR") << QByteArray("a\nb\rc") << QString(R"("a";"b";"c";)");
  QTest::newRow("no line end at the end") << QByteArray("a") << QString(R"("a";)");
  QTest::newRow("two line ends at the end") << QByteArray("a\r\n\r\n") << QString(R"("a";"";)");
  QTest::newRow("lone CR before CR LF") << QByteArray("a\r\r\nb") << QString(R"("a";"";"b";)");
  QTest::newRow("nothing trimmed or unquoted")
      << QByteArray("  x : \"y\" \r\n") << QString(R"("  x : "y" ";)");
  QTest::newRow("UTF-8") << QByteArray("name: M\xc3\xbcller\r\n")
                         << QString::fromUtf8("\"name: M\xc3\xbcller\";");
}

void tst_runner::join_output() {
  QFETCH(QByteArray, output);
  QFETCH(QString, joined);
  QCOMPARE(::join_output(output), joined);
}

void tst_runner::get_value_data() {
  QTest::addColumn<QByteArray>("output");
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("value");
  const QByteArray three = "status: 100\r\n\r\nserver name: alpha\r\n";
  QTest::newRow("third line after an empty one") << three << "server name"
                                                 << "alpha";
  QTest::newRow("absent key") << three << "netmask"
                              << "";
  QTest::newRow("present, empty value") << QByteArray("code: \r\nerror: x\r\n") << "code"
                                        << "";
  QTest::newRow("code line") << QByteArray("error: bad\r\ncode: 10033\r\n\r\n\r\n") << "code"
                             << "10033";
  QTest::newRow("key is a prefix: earlier longer label wins")
      << QByteArray("codename: blue\r\ncode: 10033\r\n") << "code"
      << "blue";
  QTest::newRow("key only at a line start")
      << QByteArray("subject: the code: 7\r\ncode: 8\r\n") << "code"
      << "8";
  QTest::newRow("first of repeated labels wins")
      << QByteArray("status: 100\r\nstatus: 200\r\n") << "status"
      << "100";
  QTest::newRow("double quote and semicolon cut the value")
      << QByteArray("subject: say \"hi\"; now\r\n") << "subject"
      << "say \"hi";
  QTest::newRow("case-sensitive") << QByteArray("Status: 1\r\n") << "status"
                                  << "";
  QTest::newRow("labels with leading blanks")
      << QByteArray("order id: 4\r\n  description: Root 1\r\n") << "  description"
      << "Root 1";
}

void tst_runner::get_value() {
  QFETCH(QByteArray, output);
  QFETCH(QString, key);
  QFETCH(QString, value);
  QCOMPARE(::get_value(key, ::join_output(output)), value);
}

void tst_runner::value_allowed_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("allowed");
  QTest::newRow("empty") << "" << true;
  QTest::newRow("plain host name") << "www.example.com" << true;
  QTest::newRow("lone apostrophe") << "it's" << true;
  QTest::newRow("lone semicolon") << "a;b" << true;
  QTest::newRow("apostrophe and semicolon apart") << "it's; fine" << true;
  QTest::newRow("semicolon then apostrophe") << ";'" << true;
  QTest::newRow("apostrophe directly followed by semicolon") << "x';y" << false;
  QTest::newRow("ends the value at the end") << "title';" << false;
  QTest::newRow("double quote") << "say \"hi\"" << false;
}

void tst_runner::value_allowed() {
  QFETCH(QString, text);
  QFETCH(bool, allowed);
  QCOMPARE(::value_allowed(text), allowed);
}

// A second action started from a timer while the first one waits: two children one after the
// other, never at the same time, each action with its own output.
void tst_runner::runs_are_one_at_a_time_with_own_output() {
  tool_run inner;
  bool requested_while_busy = false;
  QTimer::singleShot(100, this, [&] {
    requested_while_busy = tool_busy();
    inner = run_tool(8, QStringLiteral("B"), {});
  });
  const tool_run outer = run_tool(8, QStringLiteral("slowA"), {});

  QVERIFY(requested_while_busy);
  QVERIFY(outer.started);
  QVERIFY(inner.started);
  QCOMPARE(outer.output, QStringLiteral(R"("run: slowA";"command: server.list_servers";)"));
  QCOMPARE(inner.output, QStringLiteral(R"("run: B";"command: server.list_servers";)"));
  QCOMPARE(tool_log(), QStringLiteral("start slowA\nend slowA\nstart B\nend B\n"));
}

// The caller wakes when the output is handed over, not on a polling period: four runs of a tool
// that answers at once take far less than four periods of half a second.
void tst_runner::runs_wake_on_hand_over() {
  QElapsedTimer clock;
  clock.start();
  for (const char* id : {"q1", "q2", "q3", "q4"}) {
    const tool_run run = run_tool(9, QString::fromLatin1(id), {});
    QVERIFY(run.started);
    QVERIFY(run.output.startsWith(QStringLiteral("\"run: ") + QLatin1String(id)));
  }
  QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed()) + " ms"));
}

void tst_runner::password_only_on_standard_input() {
  const QString password = QStringLiteral("pw-4711-secret");
  const tool_run with_input = run_tool(4, QStringLiteral("auth"),
                                       QStringLiteral("'config_file'=>'/x/config.ini';"), password);
  QVERIFY(with_input.started);
  QCOMPARE(tool_file("auth", ".stdin"), password + QStringLiteral("\r\n"));
  QVERIFY(!tool_file("auth", ".args").contains(password));
  QVERIFY(!tool_log().contains(password));

  // Without an input text standard input is closed at once: the tool sees an empty input and
  // does not wait for more.
  QVERIFY(run_tool(8, QStringLiteral("noinput"), {}).started);
  QCOMPARE(tool_file("noinput", ".stdin"), QString());
}

// Blanks, double quotes and apostrophes inside the strings do not split or extend the command
// line: the tool gets exactly three arguments.
void tst_runner::arguments_arrive_whole() {
  const QString options = QStringLiteral("'config_file'=>'/home/a b/\"q\"/config.ini';");
  QVERIFY(run_tool(22, QStringLiteral("args 'x'=>'a \"b\"';"), options).started);
  QCOMPARE(tool_file("args 'x'=>'a \"b\"';", ".args"),
           QStringLiteral("3\ndomain.dns_create_record\nargs 'x'=>'a \"b\"';\n") + options + u'\n');
  // A command number outside the table gives an empty command name.
  QVERIFY(run_tool(30, QStringLiteral("unknown"), {}).started);
  QCOMPARE(tool_file("unknown", ".args"), QStringLiteral("3\n\nunknown\n\n"));
}

void tst_runner::missing_tool_is_reported_and_next_run_works() {
  const QString missing = dir_->filePath("no-such-tool");
  set_tool_path(missing);
  const auto box = answer_message_box(QMessageBox::Ok);
  const tool_run failed = run_tool(8, QStringLiteral("m"), {});
  QVERIFY(!failed.started);
  QVERIFY(failed.output.isEmpty());
  QVERIFY(box->shown);
  QCOMPARE(box->title, QStringLiteral("Error"));
  QVERIFY2(box->text.contains(missing), qPrintable(box->text));
  QVERIFY(!tool_busy());

  set_tool_path(QStringLiteral(FAKE_TOOL));
  const tool_run next = run_tool(8, QStringLiteral("after"), {});
  QVERIFY(next.started);
  QVERIFY(next.output.startsWith(QStringLiteral("\"run: after\";")));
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
