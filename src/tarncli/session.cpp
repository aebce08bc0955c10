#include "tarncli/session.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "common/apitypes.h"
#include "common/command_kind.h"
#include "common/command_table.h"
#include "common/ini_file.h"
#include "tarncli/api_link.h"
#include "tarncli/params.h"
#include "tarncli/run_options.h"
#include "tarncli/run_output.h"
#include "tarncli/tool_output.h"
#include "tarncli/xmlrpc/api_client.h"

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

  // Whether input (or its end) is there now, without waiting.
  [[nodiscard]] bool ready_now() const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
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
std::string_view refusal_of(std::string_view command, std::string_view params) {
  const command_entry* entry = find_command(command);
  if (command == "login")
    return "login cannot run in a session: it reads a password from standard input";
  if (command == "logout")
    return "logout cannot run in a session: the session's account stays as it was started";
  if (!entry) return {};
  if (entry->number == command_number::check_login)
    return "check_login cannot run in a session: it reads a password from standard input";
  // check_auth runs when the password comes with its parameter string (over the pipe, never on a
  // command line): the caller's login check and its later commands then share one set-up.
  if (entry->number == command_number::check_auth && !has_param("pass", params))
    return "check_auth cannot run in a session: it reads a password from standard input";
  if (entry->number == command_number::update_client)
    return "update_client cannot run in a session: the tool ends to start the setup program";
  return {};
}

// The longest idle limit a caller may ask for.
constexpr std::chrono::seconds max_session_idle{3600};

// The caller's 'session_idle' => 'SECONDS'; (1 to 3600, a larger count is taken as 3600), else
// `fallback`.
std::chrono::milliseconds idle_limit_of(std::string_view options,
                                        std::chrono::milliseconds fallback) {
  const std::string text = param_value("session_idle", options);
  long long seconds = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (text.empty() || end != text.data() + text.size()) {
    // Digits past what a number holds are still a count over the limit.
    if (ec == std::errc::result_out_of_range && end == text.data() + text.size())
      return max_session_idle;
    return fallback;
  }
  if (ec != std::errc() || seconds <= 0) return fallback;
  return std::min<std::chrono::milliseconds>(std::chrono::seconds(seconds), max_session_idle);
}

// One request as read: the command name, the parameter string and the options string.
using request_args = std::vector<std::string>;

class session {
 public:
  session(std::string_view options, int in_fd, int out_fd, const session_limits& limits,
          const command_actions& actions)
      : settings_(read_run_options(options)),
        settings_path_(settings_.settings_path),
        input_(in_fd),
        out_fd_(out_fd),
        idle_(idle_limit_of(options, limits.idle)),
        lifetime_(limits.lifetime),
        actions_(actions),
        gated_(gated_actions(actions)) {
    link_.note_version_gate(false, clock_type::now() + lifetime_);
  }

  int serve() {
    auto idle_end = clock_type::now() + idle_;
    std::optional<request_args> next;
    while (true) {
      if (!next) {
        if (!input_.wait(idle_end)) return 0;
        request_args args;
        std::string why;
        switch (read_request(args, why)) {
          case read_outcome::ended:
            return 0;
          case read_outcome::malformed:
            return malformed(why);
          case read_outcome::done:
            next = std::move(args);
            break;
        }
      }
      // The first request to the API after the lifetime runs the version gate anew. When it
      // passes, the request goes on with the login kept; otherwise the gate's failure is its
      // answer, and an outdated tool ends the session.
      if (clock_type::now() >= link_.version_gate_due() && goes_to_api(*next)) {
        note_gate(false);
        bool written = true;
        switch (run_gate(*next, written)) {
          case client_version::current:
            break;
          case client_version::outdated:
            return written ? 0 : 2;
          case client_version::unreadable:
            next.reset();
            if (!written) return 2;
            idle_end = clock_type::now() + idle_;
            continue;
        }
      }

      std::vector<request_args> batch;
      batch.push_back(std::move(*next));
      next.reset();
      // Reads the caller wrote together with this one run side by side; the first request that
      // cannot (a change, a refusal) waits until every one before it has been answered.
      bool input_ended = false;
      std::string malformed_why;
      if (runs_beside_others(batch.front())) {
        while (batch.size() < max_session_connections && input_.ready_now()) {
          request_args args;
          const read_outcome got = read_request(args, malformed_why);
          if (got == read_outcome::ended) {
            input_ended = true;
            break;
          }
          if (got == read_outcome::malformed) break;
          if (!runs_beside_others(args)) {
            next = std::move(args);
            break;
          }
          batch.push_back(std::move(args));
        }
      }
      // A caller that writes reads together will do so again: connections the server ended
      // while the caller paused are opened anew beside this request, not after it.
      if (writes_reads_together_) reopen_closed_connections();
      if (!answer_all(batch)) return 2;  // nobody reads the answers any more
      if (batch.size() > 1) writes_reads_together_ = true;
      if (writes_reads_together_) open_spare_connections();
      if (!malformed_why.empty()) return malformed(malformed_why);
      if (input_ended) return 0;
      idle_end = clock_type::now() + idle_;
    }
  }

 private:
  enum class read_outcome { done, ended, malformed };

  // Reads one whole request; `ended` when the input ended before one began, `malformed` with the
  // reason in `why`.
  read_outcome read_request(request_args& args, std::string& why) {
    const auto request_end = clock_type::now() + idle_;
    std::string line;
    switch (input_.read_line(line, request_end)) {
      case request_input::outcome::ended:
        if (line.empty()) return read_outcome::ended;
        why = "input ended inside a request";
        return read_outcome::malformed;
      case request_input::outcome::stalled:
        why = "the request did not arrive whole in time";
        return read_outcome::malformed;
      case request_input::outcome::done:
        break;
    }
    const std::optional<request_sizes> sizes = read_request_line(line);
    if (!sizes)
      why = "malformed request: expected \"run C P O\"";
    else if (sizes->command > max_session_command_bytes)
      why = "command name over 64 bytes";
    else if (sizes->params > max_session_params_bytes)
      why = "parameter string over 1 MiB";
    else if (sizes->options > max_session_options_bytes)
      why = "options string over 64 KiB";
    if (!why.empty()) return read_outcome::malformed;

    args = {std::string(sizes->command, '\0'), std::string(sizes->params, '\0'),
            std::string(sizes->options, '\0')};
    for (std::string& part : args) {
      switch (input_.read(part.data(), part.size(), request_end)) {
        case request_input::outcome::ended:
          why = "input ended inside a request";
          return read_outcome::malformed;
        case request_input::outcome::stalled:
          why = "the request did not arrive whole in time";
          return read_outcome::malformed;
        case request_input::outcome::done:
          break;
      }
    }
    return read_outcome::done;
  }

  // Whether a request would go to the API: a command of the API, with usable options, on the
  // session's settings file.
  bool goes_to_api(const request_args& args) const {
    const command_entry* entry = find_command(args[0]);
    return entry && entry->number >= command_number::first_api_command &&
           output_usage_error(args[2], entry).empty() &&
           read_run_options(args[2], settings_path_).settings_path == settings_path_;
  }

  // Whether a request may run beside others: a read of the API, once a login check has passed.
  bool runs_beside_others(const request_args& args) const {
    return goes_to_api(args) && command_is_read(args[0]) && link_.has_login();
  }

  // The version gate for `args`: what it found. When that is not current, writes the answer a
  // login check would give on a failed gate (false in `written` when it could not be written),
  // and forgets the login so that the next request runs the whole login check.
  client_version run_gate(const request_args& args, bool& written) {
    output_.clear();
    begin_run_output(read_output_option(args[2]).value_or(output_form::text));
    const client_version found = actions_.check_client_version(true);
    if (found == client_version::current) {
      note_gate(true);
      return found;
    }
    link_.forget_login();
    report_failure(connection_failed_text);
    const int status = finish_run_output();
    tool_out().flush();
    written = write_answer(out_fd_, status, output_.text());
    return found;
  }

  // Answers the requests in their order. One runs here; several run at the same time, each on a
  // connection of its own, and each answer is written as soon as it and all before it are done.
  bool answer_all(std::vector<request_args>& batch) {
    if (batch.size() == 1) return answer(batch.front());
    struct result {
      int status = 0;
      std::string text;
    };
    std::vector<result> results(batch.size());
    std::vector<std::thread> workers;
    workers.reserve(batch.size());
    std::size_t started = 0;
    try {
      for (; started < batch.size(); ++started) {
        api_connection* connection = started == 0 ? &link_.connection : &extra_[started - 1];
        workers.emplace_back([this, &batch, &results, started, connection] {
          std::ostringstream out;
          set_tool_out(&out);
          results[started].status =
              run_command_line(batch[started], -1, gated_, link_, settings_path_, connection);
          tool_out().flush();
          set_tool_out(nullptr);
          results[started].text = std::move(out).str();
        });
      }
    } catch (const std::system_error&) {
      // No thread could be started: the rest run here, one after the other, once those running
      // have been answered.
    }
    bool written = true;
    for (std::size_t i = 0; i < workers.size(); ++i) {
      workers[i].join();
      written = written && write_answer(out_fd_, results[i].status, results[i].text);
    }
    for (std::size_t i = started; i < batch.size(); ++i) written = written && answer(batch[i]);
    return written;
  }

  // A caller that writes reads together will do so again: the further connections are opened
  // while it reads the answers, so that the next such reads find them ready. One that the server
  // closed meanwhile is replaced when a request finds it closed.
  void open_spare_connections() {
    const std::string host = link_.connection.open_host();
    if (host.empty() || !link_.has_login()) return;
    for (api_connection& spare : extra_)
      if (spare.open_host().empty()) spare.open_ahead(host, api_client::answer_wait_ms);
  }

  void reopen_closed_connections() {
    link_.connection.reopen_if_closed(api_client::answer_wait_ms);
    for (api_connection& spare : extra_) spare.reopen_if_closed(api_client::answer_wait_ms);
  }

  bool answer(const request_args& args) {
    const std::string_view refusal = refusal_of(args[0], args[1]);
    if (!refusal.empty()) return write_answer(out_fd_, 2, error_line(refusal));
    if (!settings_.account_error.empty())
      return write_answer(out_fd_, 2, settings_.account_error + "\r\n");
    if (read_run_options(args[2], settings_path_).settings_path != settings_path_)
      return write_answer(out_fd_, 2,
                          error_line("a request in a session cannot name another settings file"));
    output_.clear();
    // Standard input carries the requests, never a password: the commands that read one are
    // refused above, and no input descriptor is handed on.
    const int status = run_command_line(args, -1, gated_, link_, settings_path_);
    tool_out().flush();
    const bool written = write_answer(out_fd_, status, output_.text());
    open_ahead_after(args);
    return written;
  }

  // The operations of the session's commands: those of the caller, noting each run of the
  // version gate that passed (the login checks that follow within the lifetime take it as passed
  // and do not fetch the version file again), and keeping a login check by check_auth for the
  // commands after it.
  command_actions gated_actions(const command_actions& actions) {
    command_actions gated = actions;
    gated.check_client_version = [this, check = actions.check_client_version](bool quiet) {
      const client_version found = check(quiet);
      if (found == client_version::current) note_gate(true);
      return found;
    };
    // A login check that passes has passed the version gate too, unless it took it as passed.
    using login_check = decltype(actions.check_login);
    const auto noting_the_gate = [this](login_check check) -> login_check {
      return [this, check = std::move(check)](const std::string& server_name,
                                              const std::string& login_name,
                                              const std::string& password, api_client& client) {
        const bool gate_runs = !client.version_gate_passed;
        if (!check(server_name, login_name, password, client)) return false;
        if (gate_runs) note_gate(true);
        return true;
      };
    };
    gated.check_login = noting_the_gate(actions.check_login);
    gated.check_auth = [this, check = noting_the_gate(actions.check_auth)](
                           const std::string& server_name, const std::string& login_name,
                           const std::string& password, api_client& client) {
      if (!check(server_name, login_name, password, client)) return false;
      // The commands that follow read these login data from the settings file, where the caller
      // stores them once they passed: they go out without a login check of their own. A password
      // kept from the keyring may be an older one; the next command asks the keyring again.
      link_.remember_login(server_name, login_name, password, client);
      link_.forget_stored_password();
      return true;
    };
    return gated;
  }

  // What the caller will send next is opened while it reads this answer: after a version check
  // that passed, the API connection to the server of the stored login (the caller's login check
  // follows); after a login check that passed, the further connections for the reads that follow
  // it side by side (the lists a window loads).
  void open_ahead_after(const request_args& args) {
    const command_entry* entry = find_command(args[0]);
    if (!entry) return;
    if (entry->number == command_number::check_client_version && link_.version_gate_fresh() &&
        link_.connection.open_host().empty()) {
      ini_file settings;
      if (!settings.load(settings_path_)) return;
      serverdata server;
      {
        const serverlist list;
        list.find_server(settings.get("login", "serv"), server);
      }
      if (!server.host.empty())
        link_.connection.open_ahead(server.host, api_client::answer_wait_ms);
    } else if (entry->number == command_number::check_auth && link_.has_login()) {
      open_spare_connections();
    }
  }

  // The version gate has passed now (passed), or is due from now on (not passed): it runs again
  // at the first request to the API after the lifetime.
  void note_gate(bool passed) { link_.note_version_gate(passed, clock_type::now() + lifetime_); }

  int malformed(std::string_view why) {
    static_cast<void>(write_answer(out_fd_, 2, error_line(why)));
    return 2;
  }

  run_options settings_;
  std::string settings_path_;
  request_input input_;
  int out_fd_;
  std::chrono::milliseconds idle_;
  std::chrono::milliseconds lifetime_;
  const command_actions& actions_;
  command_actions gated_;
  captured_output output_;
  api_link link_;
  // The connections of the reads that run beside the first one.
  std::array<api_connection, max_session_connections - 1> extra_;
  bool writes_reads_together_ = false;
};

}  // namespace

int run_session(std::string_view session_options, int in_fd, int out_fd,
                const session_limits& limits, const command_actions& actions) {
  // A caller that has gone must end the session through a failed write, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  session s(session_options, in_fd, out_fd, limits, actions);
  return s.serve();
}
