// Cost of one tarncli run, the hot path of every tarnwick action: the version file, the login
// call and the command's call, each over a fresh verified TLS connection, in one process.
//
// Peer: curl making the same three HTTPS exchanges in one process, each on a fresh connection
// (--next with "Connection: close"), with the same trust (the sandbox's CA). Both run against the
// provider sandbox on loopback, interleaved, in the same run. Prints medians, peak memory and the
// ratios tarncli / curl (below 1 means tarncli is cheaper).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_tool.h"
#include "support/sandbox.h"

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::string request_document(const std::string& method) {
  return "<?xml version=\"1.0\"?>\r\n<methodCall>\r\n<methodName>" + method +
         "</methodName>\r\n<params>\r\n<param>\r\n<value><struct>\r\n"
         "<member><name>login</name>\r\n<value><string>demo</string></value>\r\n</member>\r\n"
         "<member><name>password</name>\r\n<value><string>demo</string></value>\r\n</member>\r\n"
         "</struct></value>\r\n</param>\r\n</params>\r\n</methodCall>\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 30;
  sandbox_process sandbox;
  const std::string dir = make_temp_folder("tarn-bench");
  const std::string config = dir + "/config.ini";
  std::ofstream(config) << "[login]\nname=demo\npass=demo\nserv=Sandbox\n";
  std::filesystem::create_directory(dir + "/data");
  const std::vector<std::pair<std::string, std::string>> env = {
      {"TARNWICK_ENDPOINTS", sandbox.endpoints_path()},
      {"XDG_DATA_HOME", dir + "/data"},
      {"TEMP", dir}};

  const std::string ca = sandbox.state_dir() + "/ca.pem";
  const std::string api = "https://localhost:" + std::to_string(sandbox.api_port()) + "/index.pl";
  const std::string version = "https://localhost:" + std::to_string(sandbox.download_port()) +
                              "/ressources/tarnwick/version.txt";
  const std::string login_body = dir + "/login.xml";
  const std::string list_body = dir + "/list.xml";
  std::ofstream(login_body, std::ios::binary) << request_document("debug.get_api_version");
  std::ofstream(list_body, std::ios::binary) << request_document("server.list_servers");

  const std::vector<std::string> tool = {tarncli_path(), "server.list_servers", "",
                                         "'config_file'=>'" + config + "';"};
  const std::vector<std::string> peer = {"/usr/bin/curl",
                                         "-s",
                                         "--cacert",
                                         ca,
                                         "-H",
                                         "Connection: close",
                                         version,
                                         "--next",
                                         "-s",
                                         "--cacert",
                                         ca,
                                         "-H",
                                         "Connection: close",
                                         "-H",
                                         "Content-Type: text/xml",
                                         "--data-binary",
                                         "@" + login_body,
                                         api,
                                         "--next",
                                         "-s",
                                         "--cacert",
                                         ca,
                                         "-H",
                                         "Connection: close",
                                         "-H",
                                         "Content-Type: text/xml",
                                         "--data-binary",
                                         "@" + list_body,
                                         api};

  long tool_rss = 0, peer_rss = 0;
  auto timed = [&](const std::vector<std::string>& argv_, long& rss) {
    const auto start = std::chrono::steady_clock::now();
    tool_result r = run_program(argv_, {}, env);
    const auto end = std::chrono::steady_clock::now();
    const bool listed = r.out.find("server list") != std::string::npos ||
                        r.out.find("server_list_data") != std::string::npos;
    if (r.exit_status != 0 || !listed) {
      std::fprintf(stderr, "run failed (%d):\n%s\n", r.exit_status, r.out.c_str());
      std::exit(1);
    }
    rss = std::max(rss, r.max_rss_kib);
    return std::chrono::duration<double, std::milli>(end - start).count();
  };

  // Warm both (page cache, sandbox threads), then measure interleaved.
  timed(tool, tool_rss);
  timed(peer, peer_rss);
  std::vector<double> tool_ms, peer_ms;
  for (int i = 0; i < runs; ++i) {
    tool_ms.push_back(timed(tool, tool_rss));
    peer_ms.push_back(timed(peer, peer_rss));
  }

  const double t = median(tool_ms), p = median(peer_ms);
  std::printf("one run: version file + login call + command call, %d runs each\n", runs);
  std::printf("  tarncli  median %7.2f ms   peak RSS %ld KiB\n", t, tool_rss);
  std::printf("  curl     median %7.2f ms   peak RSS %ld KiB\n", p, peer_rss);
  std::printf("ratio time   tarncli/curl: %.2f\n", p > 0 ? t / p : 0.0);
  std::printf("ratio memory tarncli/curl: %.2f\n",
              peer_rss > 0 ? static_cast<double>(tool_rss) / static_cast<double>(peer_rss) : 0.0);
  std::filesystem::remove_all(dir);
  return 0;
}
