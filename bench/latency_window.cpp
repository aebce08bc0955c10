// One action of the real tarnwick window, timed for bench/latency.py, which runs it against the
// provider sandbox through a proxy that gives loopback the round-trip time of a real link:
//
//   latency_window ACTION [N]
//
//   login               from Enter in the login dialog to the three lists filled
//   select-server       from selecting another server to the loading dialog gone
//   select-domain       from selecting another domain order to the loading dialog gone
//   dns-change          from "Save" in the DNS record dialog to its confirmation, after an order
//                       load
//   reload-slow N       F5 while every API answer takes N ms (the sandbox's slow_ms, set once the
//                       window is loaded and set back to 0 once the lists are in): from the key to
//                       the lists filled and the loading dialog gone; the loading dialog with its
//                       Cancel button must show during it
//   select-after-idle N the window loads a server, nothing happens for N seconds (the customer
//                       reads), then another server is selected: from the selection to the
//                       loading dialog gone
//
// The window runs the tarncli beside this program, with the endpoints of TARNWICK_ENDPOINTS and a
// profile of its own below a temporary folder (the sandbox's demo account). What comes before the
// action (the window's own reload, the first selection) is not measured: when the measured part
// starts, the sandbox's connection count is cleared through TARN_BENCH_CONTROL, and at its end
// the program prints "measured_ms=<ms>".

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "login_typing.h"
#include "tarnwick/dialogs/dns_record_dialog.h"
#include "tarnwick/dialogs/error_dialog.h"
#include "tarnwick/dialogs/loading_dialog.h"
#include "tarnwick/dialogs/login_dialog.h"
#include "tarnwick/main_window.h"
#include "tarnwick/pages/domains_page.h"
#include "tarnwick/pages/servers_page.h"
#include "tarnwick/tool/single_run.h"
#include "tarnwick/tool/tool_config.h"
#include "tarnwick/user_folders.h"
#include "timing.h"

namespace {

using clock_type = std::chrono::steady_clock;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "latency_window: %s\n", what);
  std::exit(1);
}

// A POST of `body` to `path` on the sandbox's control port (TARN_BENCH_CONTROL,
// http://127.0.0.1:N); nothing without that variable.
void control_post(const std::string& path, const std::string& body) {
  const QByteArray url = qgetenv("TARN_BENCH_CONTROL");
  const int colon = url.lastIndexOf(':');
  if (url.isEmpty() || colon < 0) return;
  const int port = url.mid(colon + 1).toInt();
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) fail("no socket for the control port");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    fail("cannot reach the sandbox's control port");
  const std::string request = "POST " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body;
  if (::write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size()))
    fail("control request not written");
  std::string answer;
  char piece[512];
  ssize_t n = 0;
  while ((n = ::read(fd, piece, sizeof piece)) > 0) answer.append(piece, std::size_t(n));
  ::close(fd);
  if (answer.rfind("HTTP/1.1 200 ", 0) != 0) fail("the sandbox refused a control request");
}

// Clears the sandbox's connection count, so that the count the bench reads afterwards holds the
// measured action's connections only.
void clear_connection_count() { control_post("/connections/clear", ""); }

// Sets one of the sandbox's switches.
void set_switch(const std::string& name, const std::string& value) {
  control_post("/switch", name + "=" + value);
}

// Fails with the message of an error dialog that shows: a failed action is no figure, and its
// modal dialog would otherwise wait for a click that never comes.
void fail_on_error_dialog() {
  auto* watch = new QTimer(QCoreApplication::instance());
  watch->setInterval(10);
  QObject::connect(watch, &QTimer::timeout, [] {
    auto* dialog = qobject_cast<ErrorDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) return;
    QString text;
    for (const QLabel* label : dialog->findChildren<QLabel*>())
      if (!label->text().isEmpty()) text += label->text() + u' ';
    std::fprintf(stderr, "latency_window: error shown: %s\n", qPrintable(text));
    std::exit(1);
  });
  watch->start();
}

// Serves events until `done` holds; fails after a minute.
void wait_until(const std::function<bool()>& done) {
  const auto deadline = clock_type::now() + std::chrono::minutes(1);
  while (!done()) {
    if (clock_type::now() > deadline) fail("the action did not end within a minute");
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
}

// Runs `act` on the next modal widget of type T that shows, checking every millisecond.
template <typename T>
std::unique_ptr<QTimer> on_modal(std::function<void(T*)> act) {
  auto timer = std::make_unique<QTimer>();
  QTimer* t = timer.get();
  t->setInterval(1);
  QObject::connect(t, &QTimer::timeout, [t, act] {
    auto* widget = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!widget || !widget->isVisible()) return;
    t->stop();
    act(widget);
  });
  t->start();
  return timer;
}

bool loading_dialog_gone(const MainWindow& window) {
  const auto* loading = window.findChild<LoadingDialog*>();
  return !window.run_context().tools->busy() && (loading == nullptr || !loading->isVisible());
}

bool store_login() {
  prepare_user_folders();
  QFile file(config_path());
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  file.write("[login]\r\nname=demo\r\npass=demo\r\nserv=Sandbox\r\n");
  return file.error() == QFileDevice::NoError;
}

// The window as after a login: shown, reloaded, its first server loaded.
std::unique_ptr<MainWindow> loaded_window() {
  if (!store_login()) fail("cannot write the settings file");
  auto window = std::make_unique<MainWindow>();
  window->set_first_show(false);
  window->show();
  if (!QTest::qWaitForWindowExposed(window.get())) fail("the window did not show");
  bool reloaded = false;
  // Only for this reload: a later one must not write to `reloaded` once it is gone.
  const auto connection =
      QObject::connect(window.get(), &MainWindow::reload_done, [&reloaded] { reloaded = true; });
  window->set_reload_pending(true);
  window->refresh_all();
  wait_until([&] { return reloaded && loading_dialog_gone(*window); });
  QObject::disconnect(connection);
  return window;
}

double measure_login() {
  MainWindow window;
  clock_type::time_point start;
  // Once the update check of the dialog has answered: the customer's data, then Enter.
  const auto typing = type_login(window, QStringLiteral("demo"), fail, [&start] {
    clear_connection_count();
    start = clock_type::now();
  });
  bool reloaded = false;
  QObject::connect(&window, &MainWindow::reload_done, [&reloaded] { reloaded = true; });
  if (!window.start_up()) fail("the login did not succeed");
  wait_until([&] { return reloaded && loading_dialog_gone(window); });
  return ms_since(start);
}

// A server loaded, `idle` of nothing (the customer reads its pages; the server may close the
// connections kept open meanwhile), then the other server selected.
double measure_select_server(std::chrono::seconds idle = {}) {
  const std::unique_ptr<MainWindow> window = loaded_window();
  auto* list = window->findChild<QTableWidget*>(QStringLiteral("sgrid_srv_list"));
  if (list == nullptr || list->rowCount() < 2) fail("fewer than two servers");
  auto* page = window->findChild<ServersPage*>();
  bool shown = false;
  QObject::connect(page, &ServersPage::server_shown, [&shown] { shown = true; });
  if (idle.count() > 0) QTest::qWait(int(std::chrono::milliseconds(idle).count()));
  const int row = list->currentRow() == 1 ? 0 : 1;
  clear_connection_count();
  const auto start = clock_type::now();
  list->selectRow(row);
  wait_until([&] { return shown && loading_dialog_gone(*window); });
  return ms_since(start);
}

// Loads the domain order of `row` and waits until the loading dialog is gone.
void load_order(MainWindow& window, QTableWidget* list, int row) {
  auto* page = window.findChild<DomainsPage*>();
  bool shown = false;
  const auto connection =
      QObject::connect(page, &DomainsPage::order_shown, [&shown] { shown = true; });
  list->selectRow(row);
  wait_until([&] { return shown && loading_dialog_gone(window); });
  QObject::disconnect(connection);
}

QTableWidget* domain_list(MainWindow& window) {
  auto* list = window.findChild<QTableWidget*>(QStringLiteral("sgrid_dom_list"));
  if (list == nullptr || list->rowCount() < 2) fail("fewer than two domain orders");
  return list;
}

double measure_select_domain() {
  const std::unique_ptr<MainWindow> window = loaded_window();
  QTableWidget* list = domain_list(*window);
  load_order(*window, list, 0);
  clear_connection_count();
  const auto start = clock_type::now();
  load_order(*window, list, 1);
  return ms_since(start);
}

double measure_dns_change() {
  const std::unique_ptr<MainWindow> window = loaded_window();
  QTableWidget* list = domain_list(*window);
  load_order(*window, list, 0);
  auto* records = window->findChild<QTableWidget*>(QStringLiteral("sgrid_dom_dns"));
  if (records == nullptr || records->rowCount() == 0) fail("the order has no DNS records");
  records->selectRow(0);
  clock_type::time_point start;
  bool confirmed = false;
  const auto save = on_modal<DnsRecordDialog>([&](DnsRecordDialog* dialog) {
    auto* ttl = dialog->findChild<QLineEdit*>(QStringLiteral("edit_dom_ttl"));
    if (ttl == nullptr) fail("the DNS record dialog has no TTL field");
    ttl->setText(ttl->text() == u"86400" ? QStringLiteral("43200") : QStringLiteral("86400"));
    clear_connection_count();
    start = clock_type::now();
    QTest::keyClick(ttl, Qt::Key_Return);
  });
  clock_type::time_point end;
  const auto confirm = on_modal<QMessageBox>([&](QMessageBox* box) {
    end = clock_type::now();
    confirmed = true;
    box->accept();
  });
  auto* button = window->findChild<QWidget*>(QStringLiteral("btn_dom_dns_ch"));
  if (button == nullptr) fail("no change button for DNS records");
  QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
  wait_until([&] { return confirmed && loading_dialog_gone(*window); });
  return std::chrono::duration<double, std::milli>(end - start).count();
}

// F5 while the sandbox takes `slow_ms` for every answer, up to reload_done (the lists filled, the
// reload's loading dialog closed). The dialog must show with Cancel while the lists load.
double measure_slow_reload(int slow_ms) {
  const std::unique_ptr<MainWindow> window = loaded_window();
  bool reloaded = false;
  clock_type::time_point end;
  QObject::connect(window.get(), &MainWindow::reload_done, [&] {
    end = clock_type::now();
    reloaded = true;
    // Quick answers again for what the window loads after the lists (not measured).
    set_switch("slow_ms", "0");
  });
  bool cancel_shown = false;
  QTimer watch;
  watch.setInterval(5);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const auto* loading = window->findChild<LoadingDialog*>();
    const auto* cancel =
        loading ? loading->findChild<QPushButton*>(QStringLiteral("btn_cancel")) : nullptr;
    if (loading && loading->isVisible() && cancel && cancel->isVisible() && cancel->isEnabled())
      cancel_shown = true;
  });
  set_switch("slow_ms", std::to_string(slow_ms));
  window->activateWindow();
  clear_connection_count();
  watch.start();
  const auto start = clock_type::now();
  QTest::keyClick(window.get(), Qt::Key_F5);
  wait_until([&] { return reloaded; });
  watch.stop();
  if (!cancel_shown) fail("the reload showed no loading dialog with Cancel");
  // What the reload opens again afterwards (the server shown before) is not measured.
  wait_until([&] { return loading_dialog_gone(*window); });
  return std::chrono::duration<double, std::milli>(end - start).count();
}

// The number after ACTION: a whole number from 0 to 86400.
int count_argument(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > 86400) fail("bad count");
  return int(value);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::string action = argc > 1 ? argv[1] : "";
  const bool counted = action == "reload-slow" || action == "select-after-idle";
  if (argc != (counted ? 3 : 2)) {
    std::fprintf(stderr,
                 "usage: latency_window login|select-server|select-domain|dns-change\n"
                 "       latency_window reload-slow MS | select-after-idle SECONDS\n");
    return 2;
  }
  QTemporaryDir home;
  qputenv("USERPROFILE", QFile::encodeName(home.filePath("profile")));
  QDir().mkpath(home.filePath("profile"));
  QApplication app(argc, argv);
  set_tool_path(QCoreApplication::applicationDirPath() + QStringLiteral("/tarncli"));
  fail_on_error_dialog();

  double ms = 0;
  if (action == "login")
    ms = measure_login();
  else if (action == "select-server")
    ms = measure_select_server();
  else if (action == "select-domain")
    ms = measure_select_domain();
  else if (action == "dns-change")
    ms = measure_dns_change();
  else if (action == "reload-slow")
    ms = measure_slow_reload(count_argument(argv[2]));
  else if (action == "select-after-idle")
    ms = measure_select_server(std::chrono::seconds(count_argument(argv[2])));
  else
    fail("unknown action");
  std::printf("measured_ms=%.3f\n", ms);
  return 0;
}
