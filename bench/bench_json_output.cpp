// The JSON form of tarncli against its text form on the same answer: a reseller's list of
// 20 000 servers (and the 10 MiB list), the whole run (version file, login call, list call) over
// a canned TLS server on loopback. Paired and interleaved rounds; prints medians of wall-clock and
// processor time, the paired ratio JSON / text, and the peak memory of each (a pass of its own
// under /usr/bin/time). Targets: the JSON form within the text form's time and memory.
//
//   bench_json_output [ROUNDS_SCALE]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/canned_tls_server.h"
#include "support/run_tool.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;
using environment = std::vector<std::pair<std::string, std::string>>;

// The whole file comes back byte for byte, line ends included. A file that cannot be opened gives
// an empty string, not an error.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream closes at the end of the statement, so the file is complete before a tool
// run reads it.
void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

[[noreturn]] void give_up(const std::string& what, const std::string& detail = {}) {
  std::fprintf(stderr, "bench_json_output: %s\n%s\n", what.c_str(), detail.c_str());
  std::exit(1);
}

// Takes a copy, because sorting the caller's vector would break the pairing of text and JSON
// rounds by index. With an even count it gives the upper middle value: of 4 values, the third.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// One output form with its samples. Index i of ms and of cpu_ms must belong to the same round in
// both forms, since main divides them pairwise.
struct form {
  const char* name;
  std::string option;  // added to the options string
  std::string expect;  // the output begins with or holds this
  std::vector<double> ms, cpu_ms;
  long rss_kib = 0;
};

// One run; gives the wall-clock time and stores the processor time.
double run_once(form& f, const std::vector<std::string>& args, const environment& env) {
  const auto start = clock_type::now();
  const tool_result r = run_program(args, {}, env);
  const double ms = std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
  // A failed or unexpected answer ends the benchmark, so its time never enters the samples. Only
  // the first 2000 bytes are printed, as a list can run to megabytes.
  if (r.exit_status != 0 || r.out.find(f.expect) == std::string::npos)
    give_up(std::string(f.name) + " failed", r.out.substr(0, 2000));
  f.cpu_ms.push_back(r.cpu_ms);
  return ms;
}

// Gives 0 when /usr/bin/time is missing or its output holds no rss= mark.
long peak_rss_kib(const std::vector<std::string>& program, const environment& env) {
  std::vector<std::string> args = {"/usr/bin/time", "-f", "rss=%M", "-o", "/dev/stderr"};
  if (!fs::exists(args[0])) return 0;
  args.insert(args.end(), program.begin(), program.end());
  // /usr/bin/time writes to its standard error, which run_program does not collect: run it
  // through a shell that swaps the two and drops the tool's own output.
  std::string command;
  for (const std::string& a : args) {
    command += " '";
    // The options string holds single quotes itself, so each one closes the quoted word, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : a) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += "'";
  }
  // The order of the redirections matters: standard error first takes over the collected output,
  // and only then is standard output dropped. The other way round both would be lost.
  const tool_result r = run_program({"/bin/sh", "-c", command + " 2>&1 >/dev/null"}, {}, env);
  // The search runs from the end, because the program's own error output comes before the line
  // written when it has ended.
  const std::size_t at = r.out.rfind("rss=");
  return at == std::string::npos ? 0 : std::atol(r.out.c_str() + at + 4);
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number counts as 0 and is raised to 1. A scale of 3 gives 45 and 21 rounds.
  const int scale = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  const std::string dir = make_temp_folder("tarn-bench-json");
  const std::string sandbox_dir = fs::path(sandbox_script()).parent_path().string();
  {
    // This must come first: the certificates, the login answer and the lists used below are read
    // from the folder it fills.
    const tool_result made = run_program(
        {python3_path(), std::string(BENCH_SOURCE_DIR) + "/make_documents.py", sandbox_dir, dir});
    if (made.exit_status != 0) give_up("make_documents.py failed", made.out);
  }
  canned_tls_server download(dir + "/server.pem", dir + "/server-key.pem");
  canned_tls_server api(dir + "/server.pem", dir + "/server-key.pem");
  download.answer_get("/ressources/tarnwick/version.txt", "0.6.3_20121026\r\n", "text/plain");
  api.answer_call("debug.get_api_version", read_file(dir + "/login.xml"));
  const std::string api_host = "localhost:" + std::to_string(api.port());
  // Written only once both servers exist, as it carries their ports.
  write_file(dir + "/endpoints.ini",
             "[endpoints]\nsandbox_host = " + api_host +
                 "\ndownload_base = https://localhost:" + std::to_string(download.port()) +
                 "/ressources/tarnwick/\nca_file = " + dir + "/ca.pem\n");
  write_file(dir + "/config.ini", "[login]\nname=demo\npass=demo\nserv=Sandbox\n");
  fs::create_directory(dir + "/data");
  const environment env = {{"TARNWICK_ENDPOINTS", dir + "/endpoints.ini"},
                           {"XDG_DATA_HOME", dir + "/data"},
                           {"TEMP", dir}};

  std::printf(
      "tarncli server.list_servers, text form against JSON form ('output'=>'json';): whole\n"
      "runs over a canned TLS server on loopback; medians in ms, ratio = median of the paired\n"
      "ratios JSON / text (min - max); peak memory from /usr/bin/time\n");
  struct list_case {
    const char* name;
    const char* file;
    int rounds;
  };
  const list_case cases[] = {{"20 000 servers", "list_20k.xml", 15},
                             {"server list of 10 MiB", "list_10m.xml", 7}};
  bool all_met = true;
  for (const list_case& lc : cases) {
    const std::string document = read_file(dir + "/" + lc.file);
    api.answer_call("server.list_servers", document);
    form text{"text", "", "status: 100", {}, {}, 0};
    // The expected text also pins the form: status comes first, with no blanks before the list.
    form json{"json", "'output'=>'json';", "{\"status\":\"100\",\"server_list_data\":{", {}, {}, 0};
    const auto args = [&](const form& f) {
      return std::vector<std::string>{tarncli_path(), "server.list_servers", "",
                                      "'config_file'=>'" + dir + "/config.ini';" + f.option};
    };
    run_once(text, args(text), env);
    run_once(json, args(json), env);
    // run_once stores the processor time of the warm-up too, while its returned time was dropped.
    // Left in, it would shift cpu_ms by one round against ms.
    text.cpu_ms.clear();
    json.cpu_ms.clear();
    for (int r = 0; r < lc.rounds * scale; ++r) {
      // Even rounds start with text and odd ones with JSON, so neither form always gains from
      // running second.
      form& first = r % 2 ? json : text;
      form& second = r % 2 ? text : json;
      first.ms.push_back(run_once(first, args(first), env));
      second.ms.push_back(run_once(second, args(second), env));
    }
    // Memory is taken after the timed rounds, so the extra shell and time processes do not add to
    // them.
    text.rss_kib = peak_rss_kib(args(text), env);
    json.rss_kib = peak_rss_kib(args(json), env);

    std::vector<double> ratios, cpu_ratios;
    for (std::size_t i = 0; i < text.ms.size(); ++i) {
      ratios.push_back(json.ms[i] / text.ms[i]);
      // The floor of 0.001 ms keeps a processor time of 0 from dividing by zero.
      cpu_ratios.push_back(json.cpu_ms[i] / std::max(text.cpu_ms[i], 0.001));
    }
    std::printf("\n%s (%zu bytes), %d paired rounds\n", lc.name, document.size(),
                lc.rounds * scale);
    for (const form* f : {&text, &json})
      std::printf("  %-5s %8.2f ms (%.2f - %.2f)  cpu %7.2f ms  peak memory %7ld KiB\n", f->name,
                  median(f->ms), *std::min_element(f->ms.begin(), f->ms.end()),
                  *std::max_element(f->ms.begin(), f->ms.end()), median(f->cpu_ms), f->rss_kib);
    // The median of the ratios can differ from the ratio of the medians: text 10, 20, 30 and JSON
    // 11, 18, 33 give 1.1 here, but 18 / 20 = 0.9 there.
    const double time_ratio = median(ratios);
    const double memory_ratio =
        text.rss_kib > 0 ? static_cast<double>(json.rss_kib) / static_cast<double>(text.rss_kib)
                         : 0;
    std::printf("  JSON / text: time %.2f x (%.2f - %.2f), cpu %.2f x, peak memory %.2f x\n",
                time_ratio, *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()), median(cpu_ratios), memory_ratio);
    const bool time_met = time_ratio <= 1.0;
    const bool memory_met = memory_ratio <= 1.0;
    std::printf("  target: JSON time within the text form's (<= 1.00 x): %s\n",
                time_met ? "met" : "NOT MET");
    std::printf("  target: JSON peak memory within the text form's (<= 1.00 x): %s\n",
                memory_met ? "met" : "NOT MET");
    all_met = all_met && time_met && memory_met;
  }
  std::printf("\n%s\n", all_met ? "all targets met" : "some targets NOT MET");
  fs::remove_all(dir);
  // A missed target shows only in the printed lines; a status of 1 comes from give_up.
  return 0;
}
