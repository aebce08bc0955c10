// Renders the main window as the demo customer of the provider sandbox sees it, one PNG file per
// view, and a reseller's fleet of 300 servers with the list's filter in use, into the folder
// given as the only argument (docs/ of the repository). Runs offscreen
// unless a platform is chosen; uses the real tarncli and a private profile folder.
//
//   take_screenshots docs

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "demo_window.h"
#include "tarnwick/dialogs/dns_record_dialog.h"
#include "tarnwick/dialogs/redirect_record_dialog.h"
#include "tarnwick/pages/domains_page.h"
#include "tarnwick/pages/servers_page.h"
#include "tarnwick/pages/support_page.h"

namespace {

// One picture: what to bring on screen before the window is drawn, and the file name.
struct shot {
  const char* file;
  std::function<void(MainWindow&)> prepare;
};

void show_server_page(MainWindow& window, int page) {
  auto* servers = find_control<ServersPage>(&window, "tab_server");
  find_control<QTabWidget>(&window, "PageControl1")->setCurrentWidget(servers);
  find_control<QTabWidget>(servers, "PageControl2")->setCurrentIndex(page);
}

// Shows the page of the domain tab named `page` (its objectName).
void show_domain_page(MainWindow& window, const char* page) {
  auto* domains = find_control<DomainsPage>(&window, "tab_domain");
  find_control<QTabWidget>(&window, "PageControl1")->setCurrentWidget(domains);
  find_control<QTabWidget>(domains, "PageControl3")
      ->setCurrentWidget(find_control<QWidget>(domains, page));
}

// Opens a record dialog by `open` (which returns when the dialog closes) and saves a picture of
// it once it is up; false when it did not come up or the picture could not be written.
bool grab_dialog(const std::function<void()>& open, const QString& file) {
  bool saved = false;
  QTimer watch;
  watch.setInterval(20);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    watch.stop();
    QTest::qWait(50);
    saved = dialog->grab().save(file);
    dialog->reject();
  });
  watch.start();
  open();
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc != 2) {
    std::fprintf(stderr, "usage: take_screenshots OUTPUT_FOLDER\n");
    return 2;
  }
  const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  std::unique_ptr<sandbox_process> sandbox;
  try {
    sandbox = std::make_unique<sandbox_process>();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "take_screenshots: %s\n", e.what());
    return 1;
  }
  QTemporaryDir home;
  use_sandbox_profile(*sandbox, home);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quellar Tarnwick"));
  if (!store_login()) return 1;
  const std::unique_ptr<MainWindow> shown_window = open_loaded_window(QSize(1100, 720));
  if (!shown_window) return 1;
  MainWindow& window = *shown_window;

  // The first server, selected as a click does.
  auto* servers = find_control<ServersPage>(&window, "tab_server");
  QTableWidget* list = find_control<QTableWidget>(servers, "sgrid_srv_list");
  if (list->rowCount() == 0) {
    std::fprintf(stderr, "take_screenshots: the server list stayed empty\n");
    return 1;
  }
  bool shown = false;
  QObject::connect(servers, &ServersPage::server_shown, [&shown] { shown = true; });
  list->selectRow(0);
  if (!QTest::qWaitFor([&shown] { return shown; }, 60000)) return 1;

  // The first domain order, selected as a click does; then the tickets.
  DomainsPage* domains = find_control<DomainsPage>(&window, "tab_domain");
  QTableWidget* domain_list = find_control<QTableWidget>(domains, "sgrid_dom_list");
  if (domain_list->rowCount() == 0) {
    std::fprintf(stderr, "take_screenshots: the domain list stayed empty\n");
    return 1;
  }
  domain_list->selectRow(0);
  if (!QTest::qWaitFor([&window] { return !window.run_context().tools->busy(); }, 60000)) return 1;
  find_control<SupportPage>(&window, "tab_sup")->load_tickets();
  if (!QTest::qWaitFor([&window] { return !window.run_context().tools->busy(); }, 60000)) return 1;

  const std::vector<shot> shots = {
      {"server_data.png", [](MainWindow& w) { show_server_page(w, 0); }},
      {"server_ipv6.png", [](MainWindow& w) { show_server_page(w, 1); }},
      {"server_traffic_graph.png", [](MainWindow& w) { show_server_page(w, 2); }},
      {"server_reset.png", [](MainWindow& w) { show_server_page(w, 3); }},
      {"server_rescue.png", [](MainWindow& w) { show_server_page(w, 4); }},
      {"server_live.png", [](MainWindow& w) { show_server_page(w, 5); }},
      {"server_reinstall.png", [](MainWindow& w) { show_server_page(w, 6); }},
      {"domain_dns.png", [](MainWindow& w) { show_domain_page(w, "tab_dom_dns"); }},
      {"domain_redirect.png", [](MainWindow& w) { show_domain_page(w, "tab_dom_redirect"); }},
      {"support.png",
       [](MainWindow& w) {
         find_control<QTabWidget>(&w, "PageControl1")
             ->setCurrentWidget(find_control<SupportPage>(&w, "tab_sup"));
       }},
  };
  QDir().mkpath(out);
  int status = 0;
  for (const shot& s : shots) {
    s.prepare(window);
    QTest::qWait(50);
    const QString file = out + u'/' + QLatin1String(s.file);
    if (window.grab().save(file)) {
      std::printf("%s\n", qPrintable(file));
    } else {
      std::fprintf(stderr, "take_screenshots: cannot write %s\n", qPrintable(file));
      status = 1;
    }
  }

  // The record dialogs, each changing a record of the first order: an MX record, and the frame
  // redirect with every field filled.
  const auto dialog_shot = [&](const char* name, const std::function<void()>& open) {
    const QString file = out + u'/' + QLatin1String(name);
    if (grab_dialog(open, file)) {
      std::printf("%s\n", qPrintable(file));
    } else {
      std::fprintf(stderr, "take_screenshots: no picture of %s\n", name);
      status = 1;
    }
  };
  show_domain_page(window, "tab_dom_dns");
  find_control<QTableWidget>(domains, "sgrid_dom_dns")->selectRow(3);
  dialog_shot("dns_record_dialog.png", [domains] { domains->change_dns_record(); });
  show_domain_page(window, "tab_dom_redirect");
  QTableWidget* redirect_grid = find_control<QTableWidget>(domains, "sgrid_dom_redirect");
  redirect_grid->selectRow(1);
  dialog_shot("redirect_record_dialog.png", [domains] { domains->change_redirect_record(); });
  redirect_grid->selectRow(0);
  dialog_shot("redirect_record_dialog_header.png",
              [domains] { domains->change_redirect_record(); });

  window.close();

  // A reseller's 300 servers, found by the filter above the list.
  if (!store_login("fleet")) return 1;
  const std::unique_ptr<MainWindow> fleet_window = open_loaded_window(QSize(1100, 720));
  if (!fleet_window) {
    std::fprintf(stderr, "take_screenshots: the fleet's window did not load\n");
    return 1;
  }
  auto* fleet_servers = find_control<ServersPage>(fleet_window.get(), "tab_server");
  find_control<QTabWidget>(fleet_window.get(), "PageControl1")->setCurrentWidget(fleet_servers);
  auto* filter = find_control<QLineEdit>(fleet_servers, "edit_srv_filter");
  filter->setText(QStringLiteral("web0"));
  QTableWidget* fleet_list = find_control<QTableWidget>(fleet_servers, "sgrid_srv_list");
  // The third server the filter leaves, selected as a click does.
  QList<int> shown_rows;
  for (int r = 0; r < fleet_list->rowCount(); ++r)
    if (!fleet_list->isRowHidden(r)) shown_rows << r;
  if (shown_rows.size() < 3) {
    std::fprintf(stderr, "take_screenshots: the filter left no server of the fleet\n");
    return 1;
  }
  bool fleet_shown = false;
  QObject::connect(fleet_servers, &ServersPage::server_shown,
                   [&fleet_shown] { fleet_shown = true; });
  fleet_list->selectRow(shown_rows[2]);
  if (!QTest::qWaitFor([&fleet_shown] { return fleet_shown; }, 60000)) {
    std::fprintf(stderr, "take_screenshots: the fleet's server did not load\n");
    return 1;
  }
  QTest::qWait(50);
  const QString fleet_file = out + QStringLiteral("/fleet_server_filter.png");
  if (fleet_window->grab().save(fleet_file)) {
    std::printf("%s\n", qPrintable(fleet_file));
  } else {
    std::fprintf(stderr, "take_screenshots: cannot write %s\n", qPrintable(fleet_file));
    status = 1;
  }
  fleet_window->close();
  return status;
}
