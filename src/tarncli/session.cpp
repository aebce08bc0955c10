#include "tarncli/session.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/command_table.h"
#include "tarncli/api_link.h"
#include "tarncli/run_options.h"
#include "tarncli/tool_output.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Reads standard input exactly as far as the protocol says and no further: the request line one
// byte at a time, then the counted bytes. Every wait ends at a given moment.
class request_input {
 public:
  explicit request_input(int fd) : fd_(fd) {}

  enum class outcome { done, ended, stalled };

  // Waits until input (or its end) is there; false when `until` came first.
  [[nodiscard]] bool wait(clock_type::time_point until) const {
    while (true) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(until - clock_type::now());
      // Rounded up, so that a wait never ends just before its moment.
      const int ms = static_cast<int>(std::clamp<long long>(left.count() + 1, 0, 60'000));
      pollfd p{fd_, POLLIN, 0};
      const int ready = ::poll(&p, 1, left.count() < 0 ? 0 : ms);
      if (ready > 0) return true;
      if (ready < 0 && errno != EINTR) return true;  // the read that follows reports it
      if (ready == 0 && clock_type::now() >= until) return false;
    }
  }

  // Reads exactly `size` bytes into `out` by `until`.
  [[nodiscard]] outcome read(char* out, std::size_t size, clock_type::time_point until) const {
    while (size > 0) {
      if (!wait(until)) return outcome::stalled;
      const ssize_t n = ::read(fd_, out, size);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return outcome::ended;
      out += n;
      size -= static_cast<std::size_t>(n);
    }
    return outcome::done;
  }

  // Reads the request line up to its LF (not kept) into `line`, at most
  // max_session_request_line_bytes and the LF; of a longer line, one byte more (the caller finds
  // no request in it). `ended` with an empty line: the input ended before a request began.
  [[nodiscard]] outcome read_line(std::string& line, clock_type::time_point until) const {
    line.clear();
    char c = 0;
    while (line.size() <= max_session_request_line_bytes) {
      const outcome got = read(&c, 1, until);
      if (got != outcome::done) return got;
      if (c == '\n') return outcome::done;
      line.push_back(c);
    }
    return outcome::done;
  }

 private:
  int fd_;
};

struct request_sizes {
  std::size_t command = 0;
  std::size_t params = 0;
  std::size_t options = 0;
};

// "run C P O": three decimal counts, one blank before each, nothing else.
std::optional<request_sizes> read_request_line(std::string_view line) {
  if (!line.starts_with("run ")) return std::nullopt;
  line.remove_prefix(4);
  std::size_t counts[3] = {};
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (!line.starts_with(' ')) return std::nullopt;
      line.remove_prefix(1);
    }
    const std::size_t digits = std::min(line.size(), line.find_first_not_of("0123456789"));
    if (digits == 0) return std::nullopt;
    const auto [end, ec] = std::from_chars(line.data(), line.data() + digits, counts[i]);
    if (ec != std::errc()) return std::nullopt;
    line.remove_prefix(digits);
  }
  if (!line.empty()) return std::nullopt;
  return request_sizes{counts[0], counts[1], counts[2]};
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// One answer: "done S N" LF and the N bytes.
bool write_answer(int fd, int status, std::string_view output) {
  const std::string head =
      "done " + std::to_string(status) + " " + std::to_string(output.size()) + "\n";
  return write_all(fd, head) && write_all(fd, output);
}

std::string error_line(std::string_view text) {
  std::string line = "error: ";
  line += text;
  line += "\r\n";
  return line;
}

// While a session runs, the tool's lines of each request are collected for its answer.
class captured_output {
 public:
  captured_output() { set_tool_out(&stream_); }
  ~captured_output() { set_tool_out(nullptr); }
  captured_output(const captured_output&) = delete;
  captured_output& operator=(const captured_output&) = delete;

  void clear() {
    stream_.str({});
    stream_.clear();
  }
  [[nodiscard]] std::string_view text() const { return stream_.view(); }

 private:
  std::ostringstream stream_;
};

// Why a command cannot run in a session; empty when it can.
std::string_view refusal_of(std::string_view command) {
  const command_entry* entry = find_command(command);
  if (command == "login")
    return "login cannot run in a session: it reads a password from standard input";
  if (command == "logout")
    return "logout cannot run in a session: the session's account stays as it was started";
  if (!entry) return {};
  if (entry->number == command_number::check_login)
    return "check_login cannot run in a session: it reads a password from standard input";
  if (entry->number == command_number::check_auth)
    return "check_auth cannot run in a session: it reads a password from standard input";
  if (entry->number == command_number::update_client)
    return "update_client cannot run in a session: the tool ends to start the setup program";
  return {};
}

class session {
 public:
  session(std::string_view options, int in_fd, int out_fd, const session_limits& limits,
          const command_actions& actions)
      : settings_(read_run_options(options)),
        settings_path_(settings_.settings_path),
        input_(in_fd),
        out_fd_(out_fd),
        limits_(limits),
        actions_(actions) {}

  int serve() {
    const auto started = clock_type::now();
    const auto end_of_life = started + limits_.lifetime;
    auto idle_end = started + limits_.idle;
    while (true) {
      const auto now = clock_type::now();
      const bool life_over = now >= end_of_life;
      if (!input_.wait(life_over ? now : std::min(idle_end, end_of_life))) return 0;
      // A request that was waiting when the lifetime ended is the last one; it runs the
      // version gate and the login check anew.
      if (life_over) link_.forget_login();

      const auto request_end = clock_type::now() + limits_.idle;
      std::string line;
      switch (input_.read_line(line, request_end)) {
        case request_input::outcome::ended:
          if (line.empty()) return 0;
          return malformed("input ended inside a request");
        case request_input::outcome::stalled:
          return malformed("the request did not arrive whole in time");
        case request_input::outcome::done:
          break;
      }
      const std::optional<request_sizes> sizes = read_request_line(line);
      if (!sizes) return malformed("malformed request: expected \"run C P O\"");
      if (sizes->command > max_session_command_bytes)
        return malformed("command name over 64 bytes");
      if (sizes->params > max_session_params_bytes) return malformed("parameter string over 1 MiB");
      if (sizes->options > max_session_options_bytes)
        return malformed("options string over 64 KiB");

      std::vector<std::string> args{std::string(sizes->command, '\0'),
                                    std::string(sizes->params, '\0'),
                                    std::string(sizes->options, '\0')};
      for (std::string& part : args) {
        switch (input_.read(part.data(), part.size(), request_end)) {
          case request_input::outcome::ended:
            return malformed("input ended inside a request");
          case request_input::outcome::stalled:
            return malformed("the request did not arrive whole in time");
          case request_input::outcome::done:
            break;
        }
      }
      if (!answer(args)) return 2;  // nobody reads the answers any more
      if (life_over) return 0;
      idle_end = clock_type::now() + limits_.idle;
    }
  }

 private:
  bool answer(const std::vector<std::string>& args) {
    const std::string_view refusal = refusal_of(args[0]);
    if (!refusal.empty()) return write_answer(out_fd_, 2, error_line(refusal));
    if (!settings_.account_error.empty())
      return write_answer(out_fd_, 2, settings_.account_error + "\r\n");
    if (read_run_options(args[2], settings_path_).settings_path != settings_path_)
      return write_answer(out_fd_, 2,
                          error_line("a request in a session cannot name another settings file"));
    output_.clear();
    // Standard input carries the requests, never a password: the commands that read one are
    // refused above, and no input descriptor is handed on.
    const int status = run_command_line(args, -1, actions_, link_, settings_path_);
    tool_out().flush();
    return write_answer(out_fd_, status, output_.text());
  }

  int malformed(std::string_view why) {
    static_cast<void>(write_answer(out_fd_, 2, error_line(why)));
    return 2;
  }

  run_options settings_;
  std::string settings_path_;
  request_input input_;
  int out_fd_;
  const session_limits& limits_;
  const command_actions& actions_;
  captured_output output_;
  api_link link_;
};

}  // namespace

int run_session(std::string_view session_options, int in_fd, int out_fd,
                const session_limits& limits, const command_actions& actions) {
  // A caller that has gone must end the session through a failed write, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  session s(session_options, in_fd, out_fd, limits, actions);
  return s.serve();
}
