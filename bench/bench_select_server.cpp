// Selecting a server in the real main window: the whole load (nine requests: details, IPv6
// reverse entry, four traffic graphs, reverse entry of the main address, live status, OS images)
// from the click to the filled pages. The window sends the details first and the other eight
// together, which the tool runs side by side.
//
// Peers, measured in the same run and interleaved with it, all against the provider sandbox on
// loopback (no round-trip time: what is left is the programs' own work):
// - the same nine requests on the window's own tool session without any page, sent as the window
//   sends them (the details, then the other eight together) and one after the other, each once
//   the one before has been answered (how the window loaded a server before it sent reads
//   together). Sending reads together must cost nothing where round trips cost nothing: target
//   together / one after the other at most 1.0;
// - the same nine tarncli runs with the same arguments, started back to back by a plain spawner
//   without any GUI (the window should add no waiting of its own: target at most 1.15).
// Prints medians and the ratios.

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

#include "common/command_table.h"
#include "demo_window.h"
#include "tarnwick/pages/servers_page.h"
#include "tarnwick/tool/step_queue.h"
#include "timing.h"

namespace {

// One request of a server's load: the command, its parameters and the options beyond the
// settings file.
struct load_request {
  std::string command;
  std::string params;
  std::string options;
};

// The nine requests of one server's load, as the window makes them.
std::vector<load_request> server_load(const std::string& srv_id, const std::string& main_ip,
                                      const std::string& ipv6, const std::string& temp) {
  const std::string server = "'srv_id'=>'" + srv_id + "';";
  std::vector<load_request> load = {
      {"server.get_details", server, ""},
      {"server.ipv6addr_get_reverse", server + " 'ipv6_address'=>'" + ipv6 + "';", ""},
  };
  const char* files[] = {"day", "week", "month", "year"};
  for (int mode = 0; mode < 4; ++mode) {
    std::string params = server;
    params.append(" 'graph_mode'=>'").append(std::to_string(mode)).append("';");
    std::string options = " 'output_file'=>'";
    options.append(temp).append("bench_graph_").append(files[mode]).append(".png';");
    load.push_back({"server.get_traffic_graph", std::move(params), std::move(options)});
  }
  load.push_back({"server.ipaddr_get_reverse", server + " 'ip_address'=>'" + main_ip + "';", ""});
  load.push_back({"server.get_server_status", server, ""});
  load.push_back({"server.get_possible_os_images", server, ""});
  return load;
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "bench: %s\n", what.c_str());
  std::exit(1);
}

// The load as nine single tarncli runs, back to back.
double run_single(const std::vector<load_request>& load, const std::string& config) {
  const std::string settings = "'config_file'=>'" + config + "';";
  const auto start = std::chrono::steady_clock::now();
  for (const load_request& r : load) {
    const tool_result run =
        run_program({tarncli_path(), r.command, r.params, settings + r.options});
    if (run.exit_status != 0 || run.out.find("error: ") != std::string::npos)
      fail(r.command + " failed:\n" + run.out);
  }
  return ms_since(start);
}

// The load on the window's tool session, without pages: with `together`, the details first and
// then the other requests at once, as the window sends them; otherwise each request once the one
// before is answered.
double run_on_session(MainWindow& window, const std::vector<load_request>& load, bool together) {
  std::vector<ToolStep> steps;
  for (const load_request& r : load) {
    const command_entry* entry = find_command(r.command);
    if (entry == nullptr) fail("no command " + r.command);
    ToolStep step;
    step.command = entry->number;
    step.make = [params = QString::fromStdString(r.params),
                 options = QString::fromStdString(r.options)](ArgumentString& p,
                                                              ArgumentString& o) {
      p.add_pairs(params);
      o.add_pairs(options);
    };
    step.stop_on_error = true;
    step.together = together && !steps.empty();
    steps.push_back(std::move(step));
  }
  auto queue = std::make_unique<StepQueue>(*window.run_context().tools, std::move(steps),
                                           settings_arguments().text());
  bool ended = false;
  bool completed = false;
  QObject::connect(queue.get(), &StepQueue::show_error,
                   [](const api_error&) { fail("a request of the load failed"); });
  QObject::connect(queue.get(), &StepQueue::finished, [&](const StepOutcome& outcome) {
    ended = true;
    completed = outcome.completed();
  });
  const auto start = std::chrono::steady_clock::now();
  queue->start();
  while (!ended) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  const double ms = ms_since(start);
  if (!completed) fail("the load on the session did not complete");
  return ms;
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
  std::vector<load_request> load[2];
  for (int row = 0; row < 2; ++row) {
    const ServerContract& s = page->server_contracts()[std::size_t(row)];
    select(row);  // also reads the server's IPv6 address the way the window does
    load[row] = server_load(s.server_id.toStdString(), s.main_ip.toStdString(),
                            page->ipv6_data().address.toStdString(), temp_path().toStdString());
  }

  // Every round runs each contestant once, the order rotating.
  std::vector<double> window_ms, together_ms, in_turn_ms, single_ms;
  for (int i = 0; i < rounds; ++i) {
    const int row = i % 2;
    for (int k = 0; k < 4; ++k) {
      switch ((i + k) % 4) {
        case 0:
          window_ms.push_back(select(row));
          break;
        case 1:
          together_ms.push_back(run_on_session(window, load[row], true));
          break;
        case 2:
          in_turn_ms.push_back(run_on_session(window, load[row], false));
          break;
        default:
          single_ms.push_back(run_single(load[row], config_path().toStdString()));
      }
    }
  }
  const double w = median(window_ms), t = median(together_ms), q = median(in_turn_ms),
               b = median(single_ms);
  std::printf("select a server: 9 requests, %d rounds each, interleaved, on loopback\n", rounds);
  std::printf("  main window (click to filled pages)            median %8.2f ms\n", w);
  std::printf("  its session, no pages: as the window sends     median %8.2f ms\n", t);
  std::printf("  its session, no pages: one after the other     median %8.2f ms\n", q);
  std::printf("  9 tarncli runs back to back, no GUI            median %8.2f ms\n", b);
  std::printf("ratio together/one after the other: %.2f (target <= 1.0)\n", q > 0 ? t / q : 0.0);
  std::printf("ratio window/single runs: %.2f (target <= 1.15)\n", b > 0 ? w / b : 0.0);
  window.close();
  return 0;
}
