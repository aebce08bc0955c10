// Cost of one tarncli run: the version file over a verified TLS connection of its own, the login
// call and the command's call over one kept-alive API connection, in one process. And
// the answer reader alone against Python's xmlrpc.client.loads.
//
// The server is a canned TLS server in this process (download and API on two loopback ports),
// so that its own cost does not hide the client's. Peers, measured in the same run, paired and
// interleaved (each round runs every contestant once, the order rotating):
//   - the floor: bench's floor_client, linking only OpenSSL, sending the very bytes tarncli sent
//     and reading the answers without keeping them;
//   - three curl processes making the same exchanges;
//   - one curl process with one reused connection to the API server.
// Prints medians with min and max, each contestant's ratio to the floor (median of the paired
// ratios, with their min and max), the same for processor time (less disturbed by other work on
// a shared machine), and whether each target is met.
//
//   bench_run_cost [ROUNDS_SCALE]   (1 by default; 2 doubles the rounds of every case)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/canned_tls_server.h"
#include "support/run_tool.h"
#include "tarncli/xmlrpc/codepage.h"
#include "tarncli/xmlrpc/xml_parse.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

const std::string version_path = "/ressources/tarnwick/version.txt";
const std::string api_path = "/index.pl";

// The reader under test. Its interface belongs to tarncli_core and may change: this is the one
// place that calls it. Gives the number of servers read, so that the work cannot be skipped.
std::size_t read_server_list(const std::string& utf8_document) {
  const member root = parse_members(utf8_document);
  return root.child_of("server_list_data").children().size();
}

struct spread {
  double median = 0, min = 0, max = 0;
};

spread spread_of(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v.front(), v.back()};
}

std::vector<double> paired_ratios(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> out;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (b[i] > 0) out.push_back(a[i] / b[i]);
  return out;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string body_of(const std::string& request) {
  const std::size_t at = request.find("\r\n\r\n");
  return at == std::string::npos ? std::string() : request.substr(at + 4);
}

[[noreturn]] void give_up(const std::string& what, const std::string& detail = {}) {
  std::fprintf(stderr, "bench_run_cost: %s\n%s\n", what.c_str(), detail.c_str());
  std::exit(1);
}

double ms_since(clock_type::time_point start) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

// One run of a contestant: wall-clock time, and the processor time of its processes, which
// other work on a shared machine disturbs less.
struct sample {
  double wall_ms = 0, cpu_ms = 0;
  sample operator+(const sample& o) const { return {wall_ms + o.wall_ms, cpu_ms + o.cpu_ms}; }
};

struct contestant {
  std::string name;
  std::function<sample()> run;                     // one run
  std::vector<std::vector<std::string>> programs;  // what one run starts, for the memory pass
  std::vector<double> ms;                          // wall-clock time of each run
  std::vector<double> cpu_ms;                      // processor time of each run
  long rss = 0;  // the largest peak resident set of the programs, KiB; 0 when not measured
};

// Peak memory is measured in a pass of its own under /usr/bin/time: a child forked from this
// process would report this process's own resident set as its peak.
long peak_rss_kib(const std::vector<std::string>& program,
                  const std::vector<std::pair<std::string, std::string>>& env) {
  std::vector<std::string> args = {"/usr/bin/time", "-f", "rss=%M", "-o", "/dev/stdout"};
  if (!std::filesystem::exists(args[0])) return 0;
  args.insert(args.end(), program.begin(), program.end());
  const tool_result r = run_program(args, {}, env);
  const std::size_t at = r.out.rfind("rss=");
  return at == std::string::npos ? 0 : std::atol(r.out.c_str() + at + 4);
}

// Runs every contestant `rounds` times, interleaved, the starting contestant rotating.
void measure(std::vector<contestant>& all, int rounds,
             const std::vector<std::pair<std::string, std::string>>& env) {
  for (contestant& c : all) c.run();  // warm page cache and server threads
  for (int r = 0; r < rounds; ++r)
    for (std::size_t k = 0; k < all.size(); ++k) {
      contestant& c = all[(k + static_cast<std::size_t>(r)) % all.size()];
      const sample one = c.run();
      c.ms.push_back(one.wall_ms);
      c.cpu_ms.push_back(one.cpu_ms);
    }
  for (contestant& c : all)
    for (const std::vector<std::string>& program : c.programs)
      c.rss = std::max(c.rss, peak_rss_kib(program, env));
}

void print_spread(const char* label, const spread& s, const char* unit) {
  std::printf("%s %8.2f %s (%.2f - %.2f)", label, s.median, unit, s.min, s.max);
}

struct target_line {
  std::string text;
  spread ratio;
  bool met = false;
};

}  // namespace

int main(int argc, char** argv) {
  const int scale = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  const std::string dir = make_temp_folder("tarn-bench");
  const std::string sandbox_dir = fs::path(sandbox_script()).parent_path().string();
  const std::string bench_dir = BENCH_SOURCE_DIR;
  {
    tool_result made =
        run_program({python3_path(), bench_dir + "/make_documents.py", sandbox_dir, dir}, {}, {});
    if (made.exit_status != 0) give_up("make_documents.py failed", made.out);
  }
  const std::string ca = dir + "/ca.pem";
  canned_tls_server download(dir + "/server.pem", dir + "/server-key.pem");
  canned_tls_server api(dir + "/server.pem", dir + "/server-key.pem");
  const std::string version_text = "0.6.3_20121026\r\n";
  download.answer_get(version_path, version_text, "text/plain");
  const std::string login_doc = read_file(dir + "/login.xml");
  api.answer_call("debug.get_api_version", login_doc);

  const std::string download_host = "localhost:" + std::to_string(download.port());
  const std::string api_host = "localhost:" + std::to_string(api.port());
  write_file(dir + "/endpoints.ini",
             "[endpoints]\nlive_host = " + api_host + "\nsandbox_host = " + api_host +
                 "\ndevel_host = " + api_host + "\ndownload_base = https://" + download_host +
                 "/ressources/tarnwick/\nca_file = " + ca + "\nupdate_signer_key = " + dir +
                 "/signer-pub.pem\n");
  write_file(dir + "/config.ini", "[login]\nname=demo\npass=demo\nserv=Sandbox\n");
  fs::create_directory(dir + "/data");
  const std::vector<std::pair<std::string, std::string>> env = {
      {"TARNWICK_ENDPOINTS", dir + "/endpoints.ini"},
      {"XDG_DATA_HOME", dir + "/data"},
      {"TEMP", dir}};
  const std::string version_url = "https://" + download_host + version_path;
  const std::string api_url = "https://" + api_host + api_path;

  std::printf(
      "one tarncli run: version file on its own connection + login call and command call\n"
      "on one API connection; canned TLS server on loopback; times in ms, median (min -\n"
      "max); ratio = paired ratio to the floor client, median (min - max); cpu = user and\n"
      "system time of the contestant's processes, median, and its paired ratio\n");

  // Start-up is most of a small run's cost: the shared libraries each program loads.
  auto libraries = [](const std::string& program) {
    const tool_result r = run_program({"/usr/bin/ldd", program}, {}, {});
    std::string names;
    for (std::size_t at = r.out.find(" => "); at != std::string::npos;
         at = r.out.find(" => ", at + 4)) {
      const std::size_t start = r.out.rfind('\t', at) + 1;
      names += (names.empty() ? "" : " ") + r.out.substr(start, at - start);
    }
    return names;
  };
  std::printf("shared libraries\n  tarncli: %s\n  floor client: %s\n",
              libraries(tarncli_path()).c_str(), libraries(FLOOR_CLIENT_PATH).c_str());

  struct size_case {
    const char* name;
    const char* file;
    int rounds;
  };
  const size_case cases[] = {{"server.list_servers, about 2 KB", "list_small.xml", 31},
                             {"server list of 1 MiB", "list_1m.xml", 11},
                             {"server list of 10 MiB", "list_10m.xml", 5}};
  std::vector<target_line> targets;

  for (const size_case& sc : cases) {
    const std::string list_doc = read_file(dir + "/" + sc.file);
    api.answer_call("server.list_servers", list_doc);
    const std::vector<std::string> tool = {tarncli_path(), "server.list_servers", "",
                                           "'config_file'=>'" + dir + "/config.ini';"};
    auto timed = [&](const std::vector<std::string>& args, const std::string& expect) {
      const auto start = clock_type::now();
      tool_result r = run_program(args, {}, env);
      const double ms = ms_since(start);
      if (r.exit_status != 0 || r.out.find(expect) == std::string::npos)
        give_up(args[0] + " failed", r.out.substr(0, 2000));
      return sample{ms, r.cpu_ms};
    };
    // One run of tarncli gives the exact bytes it sends, for the floor and for curl.
    timed(tool, "status: 100");
    const std::string requests[] = {download.last_get(version_path),
                                    api.last_call("debug.get_api_version"),
                                    api.last_call("server.list_servers")};
    for (int i = 0; i < 3; ++i) {
      if (requests[i].empty()) give_up("tarncli sent no request " + std::to_string(i));
      write_file(dir + "/request" + std::to_string(i), requests[i]);
    }
    write_file(dir + "/login_body", body_of(requests[1]));
    write_file(dir + "/list_body", body_of(requests[2]));
    const std::string expected_bytes =
        std::to_string(version_text.size() + login_doc.size() + list_doc.size());

    const std::vector<std::string> floor = {
        FLOOR_CLIENT_PATH, ca,       download_host,    dir + "/request0", api_host,
        dir + "/request1", api_host, dir + "/request2"};
    const std::vector<std::string> curl_get = {"/usr/bin/curl", "-s", "--cacert", ca, version_url};
    auto curl_post = [&](const std::string& body_file) {
      return std::vector<std::string>{
          "/usr/bin/curl", "-s",   "--cacert", ca, "-H", "Content-Type: text/xml", "--data-binary",
          "@" + body_file, api_url};
    };
    std::vector<std::string> curl_reused = curl_get;
    for (const char* body : {"/login_body", "/list_body"}) {
      curl_reused.push_back("--next");
      const std::vector<std::string> post = curl_post(dir + body);
      curl_reused.insert(curl_reused.end(), post.begin() + 1, post.end());
    }
    const std::vector<std::string> curl_login = curl_post(dir + "/login_body");
    const std::vector<std::string> curl_list = curl_post(dir + "/list_body");

    std::vector<contestant> all(4);
    all[0].name = "tarncli";
    all[0].run = [&] { return timed(tool, "status: 100"); };
    all[0].programs = {tool};
    all[1].name = "floor client (OpenSSL only)";
    all[1].run = [&] { return timed(floor, expected_bytes); };
    all[1].programs = {floor};
    all[2].name = "curl, three processes";
    all[2].run = [&] {
      return timed(curl_get, "0.6.3") + timed(curl_login, "</methodResponse>") +
             timed(curl_list, "</methodResponse>");
    };
    all[2].programs = {curl_get, curl_login, curl_list};
    all[3].name = "curl, one process, reused connection";
    all[3].run = [&] { return timed(curl_reused, "</methodResponse>"); };
    all[3].programs = {curl_reused};
    measure(all, sc.rounds * scale, env);

    std::printf("\n%s (%zu bytes), %d rounds\n", sc.name, list_doc.size(), sc.rounds * scale);
    const std::vector<double>& floor_ms = all[1].ms;
    for (const contestant& c : all) {
      std::printf("  %-38s", c.name.c_str());
      print_spread("", spread_of(c.ms), "ms");
      std::printf("  cpu %6.2f ms  RSS %6ld KiB", spread_of(c.cpu_ms).median, c.rss);
      if (&c != &all[1]) {
        print_spread("  ratio", spread_of(paired_ratios(c.ms, floor_ms)), "x");
        std::printf("  cpu %.2f x", spread_of(paired_ratios(c.cpu_ms, all[1].cpu_ms)).median);
      }
      std::printf("\n");
    }
    const spread r = spread_of(paired_ratios(all[0].ms, floor_ms));
    if (&sc == &cases[0])
      targets.push_back(
          {"tarncli at most 1.2 x the floor client, 2 KB answer", r, r.median <= 1.2});
    if (&sc == &cases[2]) {
      // A big answer end to end: at most 3 times the time of reading the same bytes over the
      // same connections, and memory beyond the floor's at most 3 times the answer.
      targets.push_back({"tarncli at most 3 x the floor client, 10 MiB answer", r, r.median <= 3});
      if (all[0].rss > 0 && all[1].rss > 0) {
        const double extra = static_cast<double>(all[0].rss - all[1].rss) * 1024.0 /
                             static_cast<double>(list_doc.size());
        targets.push_back({"tarncli's memory beyond the floor's at most 3 x the 10 MiB answer",
                           {extra, extra, extra},
                           extra <= 3});
      }
    }
  }

  std::printf(
      "\nanswer reader alone: tarncli's reader against Python's xmlrpc.client.loads on the\n"
      "same document, decoded to text first; ratio = loads / reader, paired\n");
  struct reader_case {
    const char* name;
    const char* file;
    int rounds;
  };
  const reader_case reader_cases[] = {{"1 MiB", "list_1m.xml", 9}, {"10 MiB", "list_10m.xml", 5}};
  for (const reader_case& rc : reader_cases) {
    const std::string path = dir + "/" + rc.file;
    const std::string text = cp1252_to_utf8(read_file(path));
    std::vector<double> reader_ms, loads_ms;
    auto run_reader = [&] {
      const auto start = clock_type::now();
      const std::size_t servers = read_server_list(text);
      const double ms = ms_since(start);
      if (servers == 0) give_up("the reader found no servers");
      return ms;
    };
    auto run_loads = [&] {
      tool_result r = run_program({python3_path(), bench_dir + "/xmlrpc_loads.py", path}, {}, {});
      if (r.exit_status != 0) give_up("xmlrpc_loads.py failed", r.out);
      return std::atof(r.out.c_str());
    };
    run_reader();
    for (int i = 0; i < rc.rounds * scale; ++i) {
      if (i % 2 == 0) {
        reader_ms.push_back(run_reader());
        loads_ms.push_back(run_loads());
      } else {
        loads_ms.push_back(run_loads());
        reader_ms.push_back(run_reader());
      }
    }
    std::printf("  %-7s", rc.name);
    print_spread("reader", spread_of(reader_ms), "ms");
    print_spread("   loads", spread_of(loads_ms), "ms");
    const spread r = spread_of(paired_ratios(loads_ms, reader_ms));
    print_spread("   ratio", r, "x");
    std::printf("\n");
    targets.push_back(
        {std::string("reader at least 10 x faster than xmlrpc.client.loads, ") + rc.name, r,
         r.median >= 10});
  }

  std::printf("\ntargets\n");
  for (const target_line& t : targets)
    std::printf("  %-62s %6.2f x (%.2f - %.2f)  %s\n", t.text.c_str(), t.ratio.median, t.ratio.min,
                t.ratio.max, t.met ? "met" : "NOT MET");
  fs::remove_all(dir);
  return 0;
}
