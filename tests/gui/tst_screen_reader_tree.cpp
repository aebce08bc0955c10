// What a screen reader and UI automation find of the server pages through the AT-SPI tree (not
// through QAccessible in the program itself, which reaches widgets the tree does not): the
// window runs against the provider sandbox on a real display with the accessibility bridge on,
// and a separate AT-SPI client walks the tree down from the application.

#include <QAccessible>
#include <QElapsedTimer>
#include <QProcess>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <stdexcept>

#include "demo_window.h"
#include "gui_test_helpers.h"
#include "tarnwick/pages/servers_page.h"

class tst_screen_reader_tree : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void ipv6_page_controls_in_the_tree_data();
  void ipv6_page_controls_in_the_tree();
  void list_filters_in_the_tree_data();
  void list_filters_in_the_tree();

 private:
  // The lines "role TAB name" of every showing object of this program in the AT-SPI tree;
  // empty when the program is not on the accessibility bus.
  QStringList tree_lines();
  // tree_lines, asked again until it gives lines or `timeout_ms` of real time have passed: on a
  // loaded machine a client may find the program not yet registered, or its own registration with
  // the accessibility bus may time out (libatspi then aborts the client).
  QStringList tree_lines_within(int timeout_ms);

  std::unique_ptr<sandbox_process> sandbox_;
  QTemporaryDir home_;
  std::unique_ptr<MainWindow> window_;
};

void tst_screen_reader_tree::initTestCase() {
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
      QGuiApplication::platformName() != QLatin1String("xcb"))
    QSKIP("needs a session bus and a display (run through ctest)");
  const QString failed = start_sandbox_profile(sandbox_, home_);
  QVERIFY2(failed.isEmpty(), qPrintable(failed));
  QVERIFY(store_login());
  window_ = open_loaded_window(QSize(1000, 700));
  QVERIFY(window_);
}

void tst_screen_reader_tree::cleanupTestCase() {
  window_.reset();
  stop_sandbox(sandbox_);
}

QStringList tst_screen_reader_tree::tree_lines() {
  // The client is asked while this program's event loop runs, so that it can answer.
  QProcess client;
  client.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(ATSPI_TREE), QString::number(QCoreApplication::applicationPid())});
  if (!QTest::qWaitFor([&client] { return client.state() == QProcess::NotRunning; }, 60000)) {
    client.kill();
    client.waitForFinished();
    return {};
  }
  // Exit status 2: the program is not on the bus yet (the bus starts with the first client).
  if (client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0) {
    if (const QByteArray why = client.readAllStandardError(); !why.isEmpty())
      qWarning("%s", why.constData());
    return {};
  }
  return QString::fromUtf8(client.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

QStringList tst_screen_reader_tree::tree_lines_within(int timeout_ms) {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    QStringList lines = tree_lines();
    if (!lines.isEmpty() || clock.elapsed() >= timeout_ms) return lines;
    QTest::qWait(200);
  }
}

void tst_screen_reader_tree::ipv6_page_controls_in_the_tree_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<QStringList>("expected");
  QTest::newRow("server with IPv6 address")
      << 0 << QStringList{"text\tReverse entry", "push button\tchange"};
  QTest::newRow("server without IPv6 address")
      << 2 << QStringList{"text\tReverse entry", "push button\tcreate"};
}

void tst_screen_reader_tree::ipv6_page_controls_in_the_tree() {
  QFETCH(int, row);
  QFETCH(QStringList, expected);
  ServersPage* page = find_control<ServersPage>(window_, "tab_server");
  find_control<QTabWidget>(window_, "PageControl1")->setCurrentWidget(page);
  QSignalSpy shown(page, &ServersPage::server_shown);
  find_control<QTableWidget>(page, "sgrid_srv_list")->selectRow(row);
  QVERIFY(tool_idle());
  QVERIFY(!shown.isEmpty() || shown.wait(60000));
  find_control<QTabWidget>(page, "PageControl2")
      ->setCurrentWidget(find_control<QWidget>(page, "tab_srv_ipv6"));
  QTest::qWait(200);  // the bridge reports the page change from the event loop

  const QStringList lines = tree_lines_within(60000);
  QVERIFY(!lines.isEmpty());
  for (const QString& line : expected)
    QVERIFY2(lines.contains(line), qPrintable(line + "\n--- tree:\n" + lines.join('\n')));
}

void tst_screen_reader_tree::list_filters_in_the_tree_data() {
  QTest::addColumn<QString>("tab");
  QTest::addColumn<QStringList>("expected");
  QTest::newRow("servers") << "tab_server"
                           << QStringList{"text\tFilter: name, IP, order, product",
                                          "label\t3 of 3 servers",
                                          "label\tSort by:", "combo box\torder number"};
  QTest::newRow("domain orders") << "tab_domain"
                                 << QStringList{"text\tFilter: order, domain name",
                                                "label\t3 of 3 domain orders"};
}

// The filter above each contract list, its count and the server list's sort choice, as a
// screen reader finds them.
void tst_screen_reader_tree::list_filters_in_the_tree() {
  QFETCH(QString, tab);
  QFETCH(QStringList, expected);
  find_control<QTabWidget>(window_, "PageControl1")
      ->setCurrentWidget(find_control<QWidget>(window_, tab.toLatin1().constData()));
  QTest::qWait(200);  // the bridge reports the tab change from the event loop
  const QStringList lines = tree_lines_within(60000);
  for (const QString& line : expected)
    QVERIFY2(lines.contains(line), qPrintable(line + "\n--- tree:\n" + lines.join('\n')));
}

QTEST_MAIN(tst_screen_reader_tree)
#include "tst_screen_reader_tree.moc"
