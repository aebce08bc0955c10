// A reseller's account in the real main window against the demo account, in the same run: the
// login (from Enter in the login dialog to the three lists filled: the login check, the tool
// session's start, 500 servers and 300 domain orders against 3 and 3), the reload of the lists
// alone (F5), and the load of a domain order with 3000 DNS records against the demo's order of
// 10, each from its start to the filled window. Both accounts are served by the provider sandbox on
// loopback with the real tarncli, rounds interleaved. Prints medians, min and max, and the ratios
// reseller / demo (targets: the login at most 1.3 times the demo's, the big order at most 0.2 s).
//
//   bench_fleet [ROUNDS]

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "demo_window.h"
#include "login_typing.h"
#include "tarnwick/dialogs/login_dialog.h"
#include "tarnwick/pages/domains_page.h"
#include "tarnwick/pages/servers_page.h"
#include "timing.h"

namespace {

using clock_type = std::chrono::steady_clock;

struct figures {
  std::vector<double> ms;

  [[nodiscard]] double median() const { return ::median(ms); }
  [[nodiscard]] double least() const {
    return ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end());
  }
  [[nodiscard]] double most() const {
    return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
  }
};

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "bench_fleet: %s\n", what);
  std::exit(1);
}

// The reload of every list for `account`, timed from its start to reload_done.
double reload(MainWindow& window, const char* account, std::size_t servers) {
  if (!store_login(account)) fail("cannot write the settings file");
  QSignalSpy done(&window, &MainWindow::reload_done);
  const auto start = clock_type::now();
  window.set_reload_pending(true);
  window.refresh_all();
  if (!done.wait(60000)) fail("the reload did not end");
  const double ms = ms_since(start);
  const auto* page = find_control<ServersPage>(&window, "tab_server");
  if (page->server_contracts().size() != servers) fail("the server list is not the account's");
  return ms;
}

// A new window's login as `account`, timed from Enter in the login dialog (once its update
// check has answered) to the three lists filled.
double log_in(const char* account, std::size_t servers) {
  MainWindow window;
  clock_type::time_point start;
  const auto typing = type_login(window, QString::fromLatin1(account), fail,
                                 [&start] { start = clock_type::now(); });
  QSignalSpy done(&window, &MainWindow::reload_done);
  if (!window.start_up()) fail("the login did not succeed");
  if (done.isEmpty() && !done.wait(60000)) fail("the lists were not filled");
  const double ms = ms_since(start);
  if (find_control<ServersPage>(&window, "tab_server")->server_contracts().size() != servers)
    fail("the server list is not the account's");
  window.close();
  return ms;
}

// The load of `order_id` from its selection to the filled record grids.
double load_order(MainWindow& window, const char* order_id, int records) {
  auto* page = find_control<DomainsPage>(&window, "tab_domain");
  QSignalSpy shown(page, &DomainsPage::order_shown);
  const auto start = clock_type::now();
  if (!page->select_order(QString::fromLatin1(order_id), 1)) fail("the order is not listed");
  if (!shown.wait(60000)) fail("the order did not load");
  const double ms = ms_since(start);
  if (find_control<QTableWidget>(page, "sgrid_dom_dns")->rowCount() != records)
    fail("the order's records are not all shown");
  return ms;
}

void print_row(const char* what, const figures& reseller, const figures& demo, double target) {
  const double ratio = demo.median() > 0 ? reseller.median() / demo.median() : 0;
  std::printf("  %-34s reseller %8.2f ms (%.2f-%.2f)  demo %8.2f ms (%.2f-%.2f)  ratio %.2f", what,
              reseller.median(), reseller.least(), reseller.most(), demo.median(), demo.least(),
              demo.most(), ratio);
  if (target > 0) std::printf(" (target <= %.2f)", target);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 9;
  sandbox_process sandbox;
  QTemporaryDir home;
  use_sandbox_profile(sandbox, home);
  QApplication app(argc, argv);
  if (!store_login()) return 1;

  // One login first, unmeasured: the sandbox makes the reseller's data on first use.
  figures reseller_login, demo_login;
  log_in("reseller", 500);
  for (int i = 0; i < rounds; ++i) {
    if (i % 2 == 0) demo_login.ms.push_back(log_in("demo", 3));
    reseller_login.ms.push_back(log_in("reseller", 500));
    if (i % 2 == 1) demo_login.ms.push_back(log_in("demo", 3));
  }

  const std::unique_ptr<MainWindow> shown = open_loaded_window(QSize(1024, 768));
  if (!shown) return 1;
  MainWindow& window = *shown;
  reload(window, "reseller", 500);
  reload(window, "demo", 3);

  figures reseller_reload, demo_reload, big_order, demo_order;
  for (int i = 0; i < rounds; ++i) {
    // The order of the two accounts alternates from round to round.
    if (i % 2 == 0) {
      demo_reload.ms.push_back(reload(window, "demo", 3));
      demo_order.ms.push_back(load_order(window, "3101", 10));
      reseller_reload.ms.push_back(reload(window, "reseller", 500));
      big_order.ms.push_back(load_order(window, "7001", 3000));
    } else {
      reseller_reload.ms.push_back(reload(window, "reseller", 500));
      big_order.ms.push_back(load_order(window, "7001", 3000));
      demo_reload.ms.push_back(reload(window, "demo", 3));
      demo_order.ms.push_back(load_order(window, "3101", 10));
    }
  }
  std::printf(
      "a reseller's account (500 servers, 300 domain orders) against the demo account, "
      "%d rounds, interleaved (medians, min-max)\n",
      rounds);
  print_row("login, Enter to filled lists", reseller_login, demo_login, 1.3);
  print_row("reload of all lists (F5)", reseller_reload, demo_reload, 0);
  print_row("domain order, 3000 / 10 DNS records", big_order, demo_order, 0);
  std::printf("3000-record order: %.3f s (target <= 0.200 s)\n", big_order.median() / 1000);
  window.close();
  return 0;
}
