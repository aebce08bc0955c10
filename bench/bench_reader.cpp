// Cost of the answer reader (parse_members) on answers of 100 KB, 1 MB and 10 MB, for ordinary
// answers (a server list) and for answers whose closing tags lie far ahead (every value reaches
// to one closing tag at the end of the text).
//
// Peer: a plain scan of the same bytes (counting '<'), measured in the same run. Prints the median
// time, the time per byte against the peer's, how the time per byte at 10 MB compares with the
// one at 100 KB (linear: about 1), and the peak memory of reading (text and tree) against the
// size of the answer. Targets: time per byte at 10 MB at most twice the one at 100 KB; peak memory
// at most 4 times the answer plus a fixed base.

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tarncli/xmlrpc/xml_parse.h"

namespace {

using clock_type = std::chrono::steady_clock;

std::string str(const std::string& name, const std::string& value) {
  return "<member><name>" + name + "</name><value><string>" + value + "</string></value></member>";
}

std::string response(const std::string& members) {
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><methodResponse><params><param><value>"
         "<struct>" +
         members + "</struct></value></param></params></methodResponse>";
}

// A server list of about `size` bytes.
std::string ordinary(std::size_t size) {
  std::string list;
  for (int id = 1000; list.size() < size; ++id)
    list += "<member><name>" + std::to_string(id) + "</name><value><struct>" +
            str("order_desc", "Root server M &amp; more") +
            str("srv_id", std::to_string(id + 3711)) + str("srv_main_ip", "192.0.2.10") +
            str("srv_name", "alpha.example") + str("status", "active") +
            "</struct></value></member>";
  return response(str("status", "100") + "<member><name>server_list_data</name><value><struct>" +
                  list + "</struct></value></member>");
}

// Members whose string values all close at the very end of the text.
std::string far_closing(std::size_t size) {
  const std::string one = "<member><name>a</name><value><string></value>";
  std::string text;
  text.reserve(size + one.size());
  while (text.size() < size) text += one;
  return text + "</string>";
}

std::size_t scan(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '<'));
}

template <typename F>
double median_ms(int runs, F&& f) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = clock_type::now();
    f();
    times.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

long status_kib(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::string(key).size());
  return 0;
}

// Peak memory of reading an answer (the text itself and the tree) as a multiple of the text's
// size, measured in a fresh process of its own so that nothing else of this run counts.
double peak_memory_ratio(const char* kind_name, std::size_t size) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    const std::string size_text = std::to_string(size);
    execl("/proc/self/exe", "bench_reader", "--memory", kind_name, size_text.c_str(), nullptr);
    _exit(127);
  }
  close(fds[1]);
  char buffer[64] = {};
  (void)!read(fds[0], buffer, sizeof buffer - 1);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return std::atof(buffer);
}

struct kind {
  const char* name;
  std::string (*make)(std::size_t);
};
const kind kinds[] = {{"ordinary", ordinary}, {"far-closing", far_closing}};

// The child of peak_memory_ratio: makes the text, then reads it with the peak reset before.
int measure_memory(const std::string& kind_name, std::size_t size) {
  for (const kind& k : kinds) {
    if (kind_name != k.name) continue;
    const std::string text = k.make(size);
    // Memory freed while the text was made goes back to the system, so the tree cannot hide in it.
    malloc_trim(0);
    const long before = status_kib("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    const member root = parse_members(text);
    const long peak = status_kib("VmHWM:");
    const double ratio =
        (static_cast<double>(peak - before) * 1024 + static_cast<double>(text.size())) /
        static_cast<double>(text.size());
    std::printf("%.3f %zu\n", ratio, root.children().size());
    return 0;
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--memory")
    return measure_memory(argv[2], std::strtoul(argv[3], nullptr, 10));
  const std::size_t sizes[] = {100'000, 1'000'000, 10'000'000};
  bool all_met = true;
  std::printf("%-12s %10s %10s %12s %14s %12s\n", "answer", "size", "read ms", "scan ms",
              "read/scan", "peak memory");
  for (const kind& k : kinds) {
    double first_per_byte = 0;
    double last_per_byte = 0;
    double first_against_peer = 0;
    double last_against_peer = 0;
    double memory = 0;
    for (std::size_t size : sizes) {
      const std::string text = k.make(size);
      const int runs = size >= 10'000'000 ? 9 : 31;
      std::size_t members = 0;
      const double read_ms =
          median_ms(runs, [&] { members += parse_members(text).children().size(); });
      std::size_t found = 0;
      const double scan_ms = median_ms(runs, [&] { found += scan(text); });
      memory = peak_memory_ratio(k.name, size);
      const double per_byte = read_ms / static_cast<double>(text.size());
      if (first_per_byte == 0) first_per_byte = per_byte;
      last_per_byte = per_byte;
      if (first_against_peer == 0) first_against_peer = read_ms / scan_ms;
      last_against_peer = read_ms / scan_ms;
      std::printf("%-12s %9.1fM %10.2f %12.2f %13.1fx %11.2fx%s\n", k.name,
                  static_cast<double>(text.size()) / 1e6, read_ms, scan_ms, read_ms / scan_ms,
                  memory, members + found == 0 ? " (nothing read)" : "");
    }
    // The scan of the same bytes grows with the size of the text only: what it loses to caches
    // and memory at 10 MB is not the reader's.
    const double growth = last_per_byte / first_per_byte;
    const double growth_against_peer = last_against_peer / first_against_peer;
    const bool linear = growth_against_peer <= 2.0;
    const bool bounded = memory <= 4.0;
    all_met = all_met && linear && bounded;
    std::printf(
        "%-12s time per byte 10 MB / 100 KB: %.2f, against the scan's: %.2f (target <= 2: "
        "%s); peak memory at 10 MB: %.2fx the answer (target <= 4: %s)\n",
        k.name, growth, growth_against_peer, linear ? "met" : "NOT met", memory,
        bounded ? "met" : "NOT met");
  }
  std::printf("reader targets: %s\n", all_met ? "met" : "NOT met");
  return 0;
}
