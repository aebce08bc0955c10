// Selecting a server in the real main window: the whole load (nine tarncli runs: details, IPv6
// reverse entry, four traffic graphs, reverse entry of the main address, live status, OS images)
// from the click to the filled pages.
//
// Peer: the same nine tarncli runs with the same arguments, started back to back by a plain
// spawner without any GUI. Both run against the provider sandbox on loopback, interleaved, in the
// same run. Prints medians and the ratio window / bare runs (the window should add no waiting of
// its own: target at most 1.15).

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "demo_window.h"
#include "tarnwick/pages/servers_page.h"
#include "timing.h"

namespace {

// The nine runs of one server's load, as the window makes them.
std::vector<std::vector<std::string>> server_load_runs(const std::string& srv_id,
                                                       const std::string& main_ip,
                                                       const std::string& ipv6,
                                                       const std::string& config,
                                                       const std::string& temp) {
  const std::string tool = tarncli_path();
  const std::string settings = "'config_file'=>'" + config + "';";
  const std::string server = "'srv_id'=>'" + srv_id + "';";
  std::vector<std::vector<std::string>> runs = {
      {tool, "server.get_details", server, settings},
      {tool, "server.ipv6addr_get_reverse", server + " 'ipv6_address'=>'" + ipv6 + "';", settings},
  };
  const char* files[] = {"day", "week", "month", "year"};
  for (int mode = 0; mode < 4; ++mode) {
    std::string params = server;
    params.append(" 'graph_mode'=>'").append(std::to_string(mode)).append("';");
    std::string options = settings;
    options.append(" 'output_file'=>'").append(temp).append("bench_graph_");
    options.append(files[mode]).append(".png';");
    runs.push_back({tool, "server.get_traffic_graph", std::move(params), std::move(options)});
  }
  runs.push_back(
      {tool, "server.ipaddr_get_reverse", server + " 'ip_address'=>'" + main_ip + "';", settings});
  runs.push_back({tool, "server.get_server_status", server, settings});
  runs.push_back({tool, "server.get_possible_os_images", server, settings});
  return runs;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
  sandbox_process sandbox;
  QTemporaryDir home;
  use_sandbox_profile(sandbox, home);
  QApplication app(argc, argv);
  if (!store_login()) return 1;
  const std::unique_ptr<MainWindow> shown_window = open_loaded_window();
  if (!shown_window) return 1;
  MainWindow& window = *shown_window;
  ServersPage* page = find_control<ServersPage>(&window, "tab_server");
  if (page->server_contracts().size() < 2) {
    std::fprintf(stderr, "bench: the server list has fewer than two servers\n");
    return 1;
  }

  bool shown = false;
  QObject::connect(page, &ServersPage::server_shown, [&shown] { shown = true; });
  // Alternating between the first two servers, so every selection loads.
  auto select = [&](int row) {
    shown = false;
    const auto start = std::chrono::steady_clock::now();
    find_control<QTableWidget>(page, "sgrid_srv_list")->selectRow(row);
    while (!shown) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return ms_since(start);
  };
  std::vector<std::vector<std::string>> bare[2];
  for (int row = 0; row < 2; ++row) {
    const ServerContract& s = page->server_contracts()[std::size_t(row)];
    select(row);  // also reads the server's IPv6 address the way the window does
    bare[row] = server_load_runs(s.server_id.toStdString(), s.main_ip.toStdString(),
                                 page->ipv6_data().address.toStdString(),
                                 config_path().toStdString(), temp_path().toStdString());
  }
  auto run_bare = [&](int row) {
    const auto start = std::chrono::steady_clock::now();
    for (const std::vector<std::string>& run : bare[row]) {
      const tool_result r = run_program(run);
      if (r.exit_status != 0 || r.out.find("error: ") != std::string::npos) {
        std::fprintf(stderr, "bench: %s failed:\n%s\n", run[1].c_str(), r.out.c_str());
        std::exit(1);
      }
    }
    return ms_since(start);
  };

  std::vector<double> window_ms, bare_ms;
  for (int i = 0; i < rounds; ++i) {
    const int row = i % 2;
    window_ms.push_back(select(row));
    bare_ms.push_back(run_bare(row));
  }
  const double w = median(window_ms), b = median(bare_ms);
  std::printf("select a server: 9 tarncli runs, %d rounds each, interleaved\n", rounds);
  std::printf("  main window (click to filled pages)  median %8.2f ms\n", w);
  std::printf("  same runs back to back, no GUI       median %8.2f ms\n", b);
  std::printf("ratio window/bare: %.2f (target <= 1.15)\n", b > 0 ? w / b : 0.0);
  window.close();
  return 0;
}
