// The session's wire protocol in one process, with recording operations instead of the network:
// requests in, answers out, refusals, malformed input and its bounds, the login check run once,
// and the limits of idle time and lifetime. What the session sends over the network is shown by
// tests/cli/session_run_test.cpp against TLS servers.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/run_tool.h"
#include "tarncli/run_output.h"
#include "tarncli/session.h"
#include "tarncli/tool_failure.h"
#include "tarncli/tool_output.h"
#include "tarncli/update/login_check.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

std::string request(const std::string& command, const std::string& params,
                    const std::string& options) {
  return "run " + std::to_string(command.size()) + " " + std::to_string(params.size()) + " " +
         std::to_string(options.size()) + "\n" + command + params + options;
}

std::string answer(int status, const std::string& text) {
  return "done " + std::to_string(status) + " " + std::to_string(text.size()) + "\n" + text;
}

const std::string connected = "\r\nConnection successful!\r\n\r\n";
const std::string unable = "\r\nerror: Unable to connect to the server!\r\n\r\n";
const std::string usage_line = "syntax is \"<command>\" \"'<param1>' => '<value1>'; ...\"\r\n";

struct session_run {
  std::string output;  // everything the session wrote
  int status = -1;
  std::string unread;  // what the session left of its input
  std::chrono::milliseconds took{};
};

class session_protocol : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = make_temp_folder("tarncli-session");
    settings_ = folder_ + "/config.ini";
    options_ = "'config_file' => '" + settings_ + "';";
    old_xdg_ = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    setenv("XDG_DATA_HOME", (folder_ + "/data").c_str(), 1);
    write_settings("demo");

    actions_.update_client = [this] { return record("update_client"), true; };
    actions_.check_client_version = [this](bool) {
      record("check_client_version");
      if (gate_ == client_version::outdated)
        report_failure("error: Current Version is outdated! Please update.");
      else if (gate_ == client_version::current)
        write_line("No update needed.");
      return gate_;
    };
    actions_.check_auth = [this](const std::string& serv, const std::string& name,
                                 const std::string& pass, api_client& client) {
      record("check_auth " + serv + " " + name + " " + pass +
             (client.version_gate_passed ? " (gate passed)" : ""));
      const bool passes = pass != "wrong";
      write_line(passes ? login_success_text : connection_failed_text);
      return passes;
    };
    actions_.check_login = [this](const std::string& serv, const std::string& name,
                                  const std::string& pass, api_client&) {
      record("check_login " + serv + " " + name + " " + pass);
      const bool passes = logins_failing_ == 0;
      if (logins_failing_ > 0) --logins_failing_;
      write_line(passes ? login_success_text : connection_failed_text);
      return passes;
    };
    actions_.run_api_command = [this](int number, const std::vector<std::string>& values,
                                      const std::string& output_path, api_client&) {
      std::string line = "ran " + std::to_string(number);
      for (const std::string& v : values) line += " " + v;
      if (!output_path.empty()) line += " > " + output_path;
      record(line);
      write_line(line);
      if (handler_) handler_();
      if (run_hook_) run_hook_(line);
      return true;
    };
  }
  void TearDown() override {
    if (old_xdg_.empty())
      unsetenv("XDG_DATA_HOME");
    else
      setenv("XDG_DATA_HOME", old_xdg_.c_str(), 1);
    fs::remove_all(folder_);
  }

  void write_settings(const std::string& password) {
    std::ofstream(settings_) << "[login]\nname=demo\npass=" << password << "\nserv=Sandbox\n";
  }

  // Runs a session on `input`. With `keep_open` the input (a few requests at most) is in the pipe
  // before the session starts and stays open after it: a caller that sends nothing more but does
  // not end.
  session_run run(const std::string& input, const session_limits& limits = {},
                  bool keep_open = false) {
    int in[2];
    if (::pipe(in) != 0) throw std::runtime_error("pipe");
    std::FILE* out = std::tmpfile();
    const auto write_input = [&] {
      for (std::string_view rest = input; !rest.empty();) {
        const ssize_t n = ::write(in[1], rest.data(), rest.size());
        if (n <= 0) break;
        rest.remove_prefix(static_cast<std::size_t>(n));
      }
    };
    std::thread writer;
    if (keep_open) {
      write_input();
    } else {
      writer = std::thread([&] {
        write_input();
        ::close(in[1]);
      });
    }
    session_run result;
    const auto start = clock_type::now();
    result.status = run_session(options_, in[0], fileno(out), limits, actions_);
    result.took = std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - start);
    if (keep_open) ::close(in[1]);
    char buffer[65536];
    for (ssize_t n; (n = ::read(in[0], buffer, sizeof buffer)) > 0;)
      result.unread.append(buffer, static_cast<std::size_t>(n));
    if (writer.joinable()) writer.join();
    ::close(in[0]);
    std::rewind(out);
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
      result.output.append(buffer, n);
    std::fclose(out);
    return result;
  }

  std::string folder_;
  std::string settings_;
  std::string options_;
  std::string old_xdg_;
  command_actions actions_;
  // Reads of a session may run side by side: what they record is kept under a lock.
  void record(const std::string& call) {
    const std::lock_guard<std::mutex> lock(calls_mutex_);
    calls_.push_back(call);
  }

  std::mutex calls_mutex_;
  std::vector<std::string> calls_;
  int logins_failing_ = 0;
  client_version gate_ = client_version::current;
  std::function<void()> handler_;
  // Called with each API command's line ("ran N ...") after it was written.
  std::function<void(const std::string&)> run_hook_;
};

// Each answer holds what a single run would have written, in the order of the requests; the
// login check runs at the first API command only, and its line stands in every answer.
TEST_F(session_protocol, requests_answered_in_order) {
  struct order_case {
    const char* what;
    std::string input;
    std::string output;
    std::vector<std::string> calls;
  };
  const std::string check = "check_login Sandbox demo demo";
  const std::string details = "server.get_details";
  const order_case cases[] = {
      {"no request at all", "", "", {}},
      {"API commands: one login check",
       request(details, "'srv_id' => '4711';", options_) + request("server.list_servers", "", "") +
           request(details, "'srv_id'=>'7';", options_),
       answer(0, connected + "ran 10 4711\r\n") + answer(0, connected + "ran 8\r\n") +
           answer(0, connected + "ran 10 7\r\n"),
       {check, "ran 10 4711", "ran 8", "ran 10 7"}},
      {"the tool's own commands and lines need no login",
       request("check_client_version", "", options_) + request("", "", options_) +
           request("server.list_servers ", "", ""),
       answer(0, "No update needed.\r\n") + answer(2, usage_line) + answer(2, usage_line),
       {"check_client_version"}},
      {"output_file and other options beside the session's settings file",
       request("server.get_traffic_graph", "'srv_id'=>'1'; 'graph_mode'=>'2';",
               options_ + " 'output_file' => '/tmp/g.png'; 'output' => 'text';"),
       answer(0, connected + "ran 15 1 2  > /tmp/g.png\r\n"),
       {check, "ran 15 1 2  > /tmp/g.png"}},
      {"a command name with a NUL byte is no command",
       request(std::string("server.list_servers\0", 20), "", ""),
       answer(2, usage_line),
       {}},
  };
  for (const order_case& c : cases) {
    calls_.clear();
    const session_run r = run(c.input);
    EXPECT_EQ(r.output, c.output) << c.what;
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.unread, "") << c.what;
    // Reads written together run side by side: their calls come in any order.
    std::vector<std::string> expected = c.calls;
    std::sort(expected.begin(), expected.end());
    std::sort(calls_.begin(), calls_.end());
    EXPECT_EQ(calls_, expected) << c.what;
  }
}

// Refused requests are answered with status 2 and one error line, run nothing, and the session
// goes on with the next request.
TEST_F(session_protocol, refusals_leave_the_session_running) {
  struct refusal_case {
    const char* what;
    std::string refused;
    std::string line;
  };
  const std::string password_line =
      " cannot run in a session: it reads a password from standard "
      "input\r\n";
  const refusal_case cases[] = {
      {"check_login", request("check_login", "'serv'=>'Sandbox'; 'name'=>'demo';", options_),
       "error: check_login" + password_line},
      {"check_login with its password in the parameters",
       request("check_login", "'pass'=>'demo';", options_), "error: check_login" + password_line},
      {"check_auth", request("check_auth", "", ""), "error: check_auth" + password_line},
      {"update_client", request("update_client", "", options_),
       "error: update_client cannot run in a session: the tool ends to start the setup "
       "program\r\n"},
      {"another settings file", request("server.list_servers", "", "'config_file'=>'other.ini';"),
       "error: a request in a session cannot name another settings file\r\n"},
      {"the same file named another way",
       request("server.list_servers", "", "'config_file' => '" + folder_ + "/./config.ini';"),
       "error: a request in a session cannot name another settings file\r\n"},
  };
  for (const refusal_case& c : cases) {
    calls_.clear();
    const session_run r = run(c.refused + request("server.list_servers", "", ""));
    EXPECT_EQ(r.output, answer(2, c.line) + answer(0, connected + "ran 8\r\n")) << c.what;
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(calls_, (std::vector<std::string>{"check_login Sandbox demo demo", "ran 8"}))
        << c.what;
  }
}

// A malformed request ends the session: one answer with status 2 and an error line, exit
// status 2, and nothing of the input read past it. A whole request before it is answered.
TEST_F(session_protocol, malformed_input_ends_the_session) {
  struct malformed_case {
    const char* what;
    std::string input;
    std::string line;
    std::string unread;
  };
  const std::string bad_line = "malformed request: expected \"run C P O\"";
  const std::string cut = "input ended inside a request";
  const std::string long_line = "run " + std::string(200, '1') + "\n";
  const malformed_case cases[] = {
      {"no request line", "hello\n", bad_line, request("", "", "")},
      {"four counts", "run 0 0 0 0\n", bad_line, "x"},
      {"two blanks", "run 0  0 0\n", bad_line, "x"},
      {"a sign", "run +0 0 0\n", bad_line, "x"},
      {"a count that is no number", "run 0 0x1 0\n", bad_line, "x"},
      {"CR before the LF", "run 0 0 0\r\n", bad_line, "x"},
      {"upper case", "RUN 0 0 0\n", bad_line, "x"},
      {"empty line", "\n", bad_line, "run 0 0 0\n"},
      {"count past any size", "run 99999999999999999999999 0 0\n", bad_line, "x"},
      {"request line without end", "run 0 0 0", cut, ""},
      {"bytes missing", "run 3 2 1\nabcde", cut, ""},
      {"a line longer than any request line",
       long_line.substr(0, max_session_request_line_bytes + 1), bad_line,
       long_line.substr(max_session_request_line_bytes + 1)},
      {"command name over 64 bytes", "run 65 0 0\n", "command name over 64 bytes",
       std::string(65, 'a')},
      {"parameter string over 1 MiB", "run 0 1048577 0\n", "parameter string over 1 MiB", "x"},
      {"options string over 64 KiB", "run 0 0 65537\n", "options string over 64 KiB", "x"},
  };
  for (const malformed_case& c : cases) {
    calls_.clear();
    const std::string good = request("server.list_servers", "", "");
    const session_run r = run(good + c.input + c.unread);
    EXPECT_EQ(r.output, answer(0, connected + "ran 8\r\n") + answer(2, "error: " + c.line + "\r\n"))
        << c.what;
    EXPECT_EQ(r.status, 2) << c.what;
    EXPECT_EQ(r.unread, c.unread) << c.what;
  }
}

// The bounds are inclusive: a request at each of them is served.
TEST_F(session_protocol, requests_at_the_bounds_are_served) {
  const std::string longest_command(max_session_command_bytes, 'a');
  const std::string longest_params =
      "'srv_id' => '4711';" + std::string(max_session_params_bytes - 19, ' ');
  const std::string longest_options =
      options_ + std::string(max_session_options_bytes - options_.size(), ' ');
  const session_run r = run(request(longest_command, "", options_) +
                            request("server.get_details", longest_params, longest_options));
  EXPECT_EQ(r.output, answer(2, usage_line) + answer(0, connected + "ran 10 4711\r\n"));
  EXPECT_EQ(r.status, 0);
}

// A failure of one command is that command's answer, with the status a single run ends with (the
// report of a file that cannot be written, status 1; another unexpected failure, status 3); the
// session goes on.
TEST_F(session_protocol, a_failed_command_is_its_own_answer) {
  int runs = 0;
  handler_ = [&runs] {
    if (++runs == 1) throw tool_failure("file error", "cannot create /nowhere/x.png");
  };
  const session_run r =
      run(request("server.list_servers", "", "") + request("server.list_servers", "", ""));
  EXPECT_EQ(r.output,
            answer(1, connected + "ran 8\r\nerror: tarncli stopped on an unexpected failure\r\n"
                                  "file error: cannot create /nowhere/x.png\r\n") +
                answer(0, connected + "ran 8\r\n"));
  EXPECT_EQ(r.status, 0);
  runs = 0;
  handler_ = [&runs] {
    if (++runs == 1) throw std::runtime_error("date \"31.02.x\" cannot be read");
  };
  const session_run other =
      run(request("server.list_servers", "", "") + request("server.list_servers", "", ""));
  EXPECT_EQ(other.output,
            answer(3, connected + "ran 8\r\nerror: tarncli stopped on an unexpected failure\r\n"
                                  "internal error: date \"31.02.x\" cannot be read\r\n") +
                answer(0, connected + "ran 8\r\n"));
}

// Until a login check passes, every request runs it again; once passed, it is run again only for
// other login data (the settings file changed during the session).
TEST_F(session_protocol, login_check_until_it_passes_and_for_new_login_data) {
  const std::string list = request("server.list_servers", "", "");
  logins_failing_ = 2;
  session_run r = run(list + list + list + list);
  EXPECT_EQ(r.output, answer(0, "\r\nerror: Unable to connect to the server!\r\n\r\n") +
                          answer(0, "\r\nerror: Unable to connect to the server!\r\n\r\n") +
                          answer(0, connected + "ran 8\r\n") + answer(0, connected + "ran 8\r\n"));
  EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "check_login Sandbox demo demo"), 3);

  calls_.clear();
  // A change between the reads, so that each request runs alone.
  handler_ = [this] { write_settings("changed"); };
  r = run(list + request("server.reset", "'srv_id' => '9';", "") + list);
  EXPECT_EQ(calls_,
            (std::vector<std::string>{"check_login Sandbox demo demo", "ran 8",
                                      "check_login Sandbox demo changed", "ran 17 9", "ran 8"}));
}

// A session ends by itself after the idle time without a request (exit status 0, nothing
// written): the caller's session_idle, else the given limit.
// A check_auth whose password comes with its parameter string runs in the session. When it
// passes, the commands after it that read the same login data from the settings file go out
// without a login check of their own; a version check that passed just before it is its version
// gate. One that fails, or that checked other login data, leaves the commands their own check.
TEST_F(session_protocol, a_login_check_by_check_auth_serves_the_commands_after_it) {
  const auto auth = [](const std::string& pass) {
    return request("check_auth", "'name' => 'demo'; 'serv' => 'Sandbox'; 'pass' => '" + pass + "';",
                   "");
  };
  const std::string version = request("check_client_version", "", "");
  const std::string list = request("server.list_servers", "", "");
  const std::string check = "check_login Sandbox demo demo";
  struct auth_case {
    const char* what;
    std::string input;
    std::vector<std::string> calls;
  };
  const auth_case cases[] = {
      {"after a version check, for the stored data",
       version + auth("demo") + list + list,
       {"check_client_version", "check_auth Sandbox demo demo (gate passed)", "ran 8", "ran 8"}},
      {"without a version check before it",
       auth("demo") + list,
       {"check_auth Sandbox demo demo", "ran 8"}},
      {"for other login data than the stored ones",
       version + auth("other") + list,
       {"check_client_version", "check_auth Sandbox demo other (gate passed)", check, "ran 8"}},
      {"refused", auth("wrong") + list, {"check_auth Sandbox demo wrong", check, "ran 8"}},
  };
  for (const auth_case& c : cases) {
    calls_.clear();
    const session_run r = run(c.input);
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(calls_, c.calls) << c.what;
    EXPECT_EQ(r.output.find("cannot run in a session"), std::string::npos) << c.what;
  }
}

TEST_F(session_protocol, idle_time_ends_the_session) {
  using std::chrono::milliseconds;
  const std::string list = request("server.list_servers", "", "");
  const std::string session_options = options_;
  struct limit_case {
    const char* what;
    std::string idle_option;
    milliseconds idle;
    std::string input;
    std::string output;
    milliseconds at_least;
    milliseconds at_most;
  };
  const limit_case cases[] = {
      {"idle from the start", "", milliseconds(300), "", "", milliseconds(300), milliseconds(3000)},
      {"idle after an answer", "", milliseconds(300), list, answer(0, connected + "ran 8\r\n"),
       milliseconds(300), milliseconds(3000)},
      {"the caller's idle limit", "'session_idle' => '1';", milliseconds(60000), "", "",
       milliseconds(1000), milliseconds(4000)},
      {"an idle limit that is no count", "'session_idle' => 'soon';", milliseconds(300), "", "",
       milliseconds(300), milliseconds(3000)},
      {"an idle limit of nothing", "'session_idle' => '0';", milliseconds(300), "", "",
       milliseconds(300), milliseconds(3000)},
  };
  for (const limit_case& c : cases) {
    calls_.clear();
    options_ = session_options + c.idle_option;
    const session_run r = run(c.input, {c.idle, milliseconds(60000)}, true);
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.output, c.output) << c.what;
    EXPECT_EQ(r.unread, "") << c.what;
    EXPECT_GE(r.took, c.at_least) << c.what;
    EXPECT_LE(r.took, c.at_most) << c.what;
  }
  options_ = session_options;
}

// The first request to the API after the lifetime runs the version gate again. A gate that passes
// keeps the login and the session; one that cannot be read answers as a failed login check and
// the next request checks the login anew; an outdated tool's answer is the session's last.
TEST_F(session_protocol, lifetime_runs_the_version_gate_again) {
  using std::chrono::milliseconds;
  const std::string list = request("server.list_servers", "", "");
  const std::string check = "check_login Sandbox demo demo";
  const std::string gate = "check_client_version";
  const std::string ran = answer(0, connected + "ran 8\r\n");
  struct gate_case {
    const char* what;
    client_version found;
    std::string output;
    std::string unread;
    std::vector<std::string> calls;
  };
  const gate_case cases[] = {
      {"gate passes",
       client_version::current,
       ran + ran + ran,
       "",
       {check, "ran 8", gate, "ran 8", "ran 8"}},
      {"gate cannot be read",
       client_version::unreadable,
       ran + answer(1, unable) + ran,
       "",
       {check, "ran 8", gate, check, "ran 8"}},
      {"tool outdated",
       client_version::outdated,
       ran + answer(1, "error: Current Version is outdated! Please update.\r\n" + unable),
       list,
       {check, "ran 8", gate}},
  };
  for (const gate_case& c : cases) {
    calls_.clear();
    gate_ = client_version::current;
    // The first command outlasts the lifetime; the next request finds it over.
    handler_ = [this, &c] {
      if (calls_.size() == 2) {
        std::this_thread::sleep_for(milliseconds(400));
        gate_ = c.found;
      }
    };
    const session_run r = run(list + list + list, {milliseconds(300), milliseconds(300)}, true);
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.output, c.output) << c.what;
    EXPECT_EQ(r.unread, c.unread) << c.what;
    EXPECT_EQ(calls_, c.calls) << c.what;
  }
  handler_ = nullptr;
  gate_ = client_version::current;
}

TEST_F(session_protocol, a_request_that_stops_arriving_is_malformed) {
  using std::chrono::milliseconds;
  // A request that stops arriving half way is malformed once the idle time has passed.
  const session_run r = run("run 5 0 0\nab", {milliseconds(300), milliseconds(60000)}, true);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.output, answer(2, "error: the request did not arrive whole in time\r\n"));
}

// Reads written together run at the same time, up to four; answers keep the order of the
// requests whatever order the commands end in. A change runs only after every earlier request
// has been answered, and nothing runs beside it.
TEST_F(session_protocol, reads_written_together_run_side_by_side) {
  const auto details = [](const std::string& id) {
    return request("server.get_details", "'srv_id' => '" + id + "';", "");
  };
  const std::string list = request("server.list_servers", "", "");
  const std::string reset = request("server.reset", "'srv_id' => '9';", "");
  struct parallel_case {
    const char* what;
    std::string input;
    int together;                      // how many commands may wait for each other
    int most;                          // the most that ran at once
    std::vector<std::string> answers;  // the commands' lines, in the order of the answers
  };
  const parallel_case cases[] = {
      {"four reads after the login",
       list + details("1") + details("2") + details("3") + details("4"),
       4,
       4,
       {"ran 8", "ran 10 1", "ran 10 2", "ran 10 3", "ran 10 4"}},
      {"eight reads: four at once",
       list + details("1") + details("2") + details("3") + details("4") + details("5") +
           details("6") + details("7") + details("8"),
       4,
       4,
       {"ran 8", "ran 10 1", "ran 10 2", "ran 10 3", "ran 10 4", "ran 10 5", "ran 10 6", "ran 10 7",
        "ran 10 8"}},
      {"a change between reads",
       list + details("1") + details("2") + reset + details("3") + details("4"),
       2,
       2,
       {"ran 8", "ran 10 1", "ran 10 2", "ran 17 9", "ran 10 3", "ran 10 4"}},
      {"the first request logs in alone",
       details("1") + details("2"),
       1,
       1,
       {"ran 10 1", "ran 10 2"}},
  };
  for (const parallel_case& c : cases) {
    calls_.clear();
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    int most = 0;
    std::vector<std::string> order;  // "start X" and "end X"
    // Each read waits (at most 5 s) until `together` run; the first of a batch ends last, so that
    // the answers' order cannot come from the order in which the commands end.
    run_hook_ = [&](const std::string& line) {
      std::unique_lock<std::mutex> lock(mutex);
      order.push_back("start " + line);
      most = std::max(most, ++running);
      changed.notify_all();
      const bool is_change = line.starts_with("ran 17");
      if (!is_change && line != "ran 8")
        changed.wait_for(lock, std::chrono::seconds(5), [&] { return running >= c.together; });
      if (!is_change && line == "ran 10 1" && c.together > 1)
        changed.wait_for(lock, std::chrono::seconds(5), [&] { return running == 1; });
      --running;
      order.push_back("end " + line);
      changed.notify_all();
    };
    // The input stays open: the session ends at the idle limit after the last answer.
    const session_run r =
        run(c.input, {std::chrono::milliseconds(300), std::chrono::milliseconds(60000)}, true);
    run_hook_ = nullptr;
    std::string expected;
    for (const std::string& line : c.answers) expected += answer(0, connected + line + "\r\n");
    EXPECT_EQ(r.output, expected) << c.what;
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(most, c.most) << c.what;
    // A change starts after everything before it ended and ends before anything after it starts.
    const auto change = std::find(order.begin(), order.end(), "start ran 16 9");
    if (change != order.end()) {
      EXPECT_EQ(*(change + 1), "end ran 16 9") << c.what;
      EXPECT_EQ(std::count_if(order.begin(), change,
                              [](const std::string& e) { return e.starts_with("start"); }),
                std::count_if(order.begin(), change,
                              [](const std::string& e) { return e.starts_with("end"); }))
          << c.what;
    }
  }
}

}  // namespace
