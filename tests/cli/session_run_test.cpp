// tarncli --session and single runs against a TLS server that stands in for the API (the sandbox
// serves the version file): requests on one kept-alive connection, servers that end connections
// in every way, requests that are never sent twice, a failed version gate that sends nothing,
// and answers whose bytes equal the single runs' output.

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <chrono>
#include <thread>

#include "login_run.h"
#include "support/canned_tls_server.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using raw_answer = canned_tls_server::raw_answer;

std::string response(const std::string& members) {
  return "<?xml version=\"1.0\"?><methodResponse><params><param><value><struct>" + members +
         "</struct></value></param></params></methodResponse>";
}
std::string str(const std::string& name, const std::string& value) {
  return "<member><name>" + name + "</name><value><string>" + value + "</string></value></member>";
}
const std::string login_document = response(str("status", "100"));
const std::string list_document =
    response(str("status", "100") + "<member><name>server_list_data</name><value><struct>" +
             "<member><name>1001</name><value><struct>" + str("srv_id", "4711") +
             str("srv_name", "alpha") + "</struct></value></member></struct></value></member>");
const std::string details_document =
    response(str("status", "100") + str("srv_id", "4711") + str("srv_name", "alpha"));

std::string http_reply(const std::string& body, const std::string& extra_headers = {}) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
         extra_headers + "\r\n" + body;
}

const std::string connected = "\r\nConnection successful!\r\n\r\n";
const std::string unable = "\r\nerror: Unable to connect to the server!\r\n\r\n";

struct request {
  std::string command;
  std::string params;
};

std::string request_bytes(const request& r, const std::string& options) {
  return "run " + std::to_string(r.command.size()) + " " + std::to_string(r.params.size()) + " " +
         std::to_string(options.size()) + "\n" + r.command + r.params + options;
}

struct frame {
  int status = -1;
  std::string text;
};

// A tarncli --session child driven one request at a time, as tarnwick drives it.
class session_child {
 public:
  // With `allow_core`, the child may write a core file of any size (into `cwd`).
  session_child(const std::vector<std::string>& argv,
                const std::vector<std::pair<std::string, std::string>>& env, const std::string& cwd,
                bool allow_core = false) {
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe");
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    for (const auto& [k, v] : env) environment.push_back(k + "=" + v);
    std::vector<std::string> args = argv;
    std::vector<char*> c_args;
    std::vector<char*> c_env;
    for (std::string& a : args) c_args.push_back(a.data());
    for (std::string& e : environment) c_env.push_back(e.data());
    c_args.push_back(nullptr);
    c_env.push_back(nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    pid_ = ::fork();
    if (pid_ == 0) {
      if (allow_core) {
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_CORE, &unlimited);
      }
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      if (::chdir(cwd.c_str()) != 0) ::_exit(126);
      ::execve(c_args[0], c_args.data(), c_env.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_child_ = in[1];
    from_child_ = out[0];
  }
  ~session_child() {
    if (to_child_ >= 0) ::close(to_child_);
    ::close(from_child_);
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  session_child(const session_child&) = delete;
  session_child& operator=(const session_child&) = delete;

  // Writes one request and reads its answer.
  frame ask(const std::string& bytes) { return ask_together({bytes}).at(0); }
  // Writes the requests at once, then reads their answers.
  std::vector<frame> ask_together(const std::vector<std::string>& requests) {
    std::string bytes;
    for (const std::string& r : requests) bytes += r;
    if (::write(to_child_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      return std::vector<frame>(requests.size());
    std::vector<frame> frames;
    for (std::size_t i = 0; i < requests.size(); ++i) frames.push_back(read_frame());
    return frames;
  }
  frame read_frame() {
    std::string head;
    char c = 0;
    while (read_exact(&c, 1) && c != '\n') head += c;
    frame f;
    std::size_t size = 0;
    if (std::sscanf(head.c_str(), "done %d %zu", &f.status, &size) != 2) return {};
    f.text.resize(size);
    if (!read_exact(f.text.data(), size)) return {};
    return f;
  }
  // Writes `text` and reads it back (a child that echoes its input): the child runs.
  bool echoes(const std::string& text) {
    if (::write(to_child_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
      return false;
    std::string back(text.size(), '\0');
    return read_exact(back.data(), back.size()) && back == text;
  }
  // Ends the child with `signal` and gives its wait status.
  int kill_with(int signal) {
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ended_ = true;
    return status;
  }
  // Ends the input and gives the exit status.
  int end() {
    ::close(to_child_);
    to_child_ = -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  bool read_exact(char* out, std::size_t size) {
    while (size > 0) {
      pollfd p{from_child_, POLLIN, 0};
      if (::poll(&p, 1, 20000) <= 0) return false;
      const ssize_t n = ::read(from_child_, out, size);
      if (n <= 0) return false;
      out += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  bool ended_ = false;
};

class session_run : public login_run {
 protected:
  void SetUp() override {
    login_run::SetUp();
    write_demo_config();
    state = fs::path(sandbox->endpoints_path()).parent_path().string();
  }
  std::string options() const { return "'config_file'=>'" + config_path() + "';"; }
  std::vector<std::pair<std::string, std::string>> environment() const {
    return {
        {"TARNWICK_ENDPOINTS", endpoints_path}, {"TEMP", temp}, {"XDG_DATA_HOME", dir + "/data"}};
  }
  std::unique_ptr<session_child> start_session() {
    return std::make_unique<session_child>(
        std::vector<std::string>{tarncli_path(), "--session", options()}, environment(), dir);
  }
  tool_result single_run(const request& r) {
    return run_program({tarncli_path(), r.command, r.params, options()}, {}, environment(), dir);
  }
  // Waits until the server has seen `count` connections end (a few seconds at most).
  static void wait_for_ends(const canned_tls_server& server, int count) {
    for (int i = 0; i < 500 && server.connections_ended() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  std::string state;
};

// However the server handles its connections, every request of the session is answered with
// the bytes a single run writes, each request reaches the server once, and a connection is only
// used again while it is open. A session of the kept-open server makes one connection, as does
// each single run, and ends it with the TLS close alert. (Where the server ends a connection
// without saying so, the test waits until it has, before the next request: a request written
// while the server is closing fails and is not sent again, the rule that the next test shows.)
TEST_F(session_run, requests_on_kept_and_ended_connections) {
  struct connection_case {
    const char* what;
    std::string login_headers;  // of the login check's answer
    raw_answer command;         // the commands' answers: how they end, the body is added
    int session_connections;    // for the login check and three commands
  };
  const std::string close_header = "Connection: close\r\n";
  const connection_case cases[] = {
      {"kept open", "", {.close_after = false}, 1},
      {"ended with the close alert after each answer", close_header, {.close_after = true}, 4},
      {"cut after each answer", close_header, {.close_after = true, .orderly = false}, 4},
      {"answered with Connection: close, held open",
       close_header,
       {.bytes = close_header, .close_after = false},
       4},
  };
  const std::vector<request> requests = {{"server.list_servers", ""},
                                         {"check_login", "'pass'=>'demo';"},
                                         {"server.get_details", "'srv_id'=>'4711';"},
                                         {"server.list_servers", ""}};
  for (const connection_case& c : cases) {
    SCOPED_TRACE(c.what);
    canned_tls_server api(state + "/server.pem", state + "/server-key.pem");
    const auto answer = [&c](const std::string& document) {
      raw_answer a = c.command;
      a.bytes = http_reply(document, c.command.bytes);
      return std::vector<raw_answer>{a};
    };
    api.answer_raw("POST debug.get_api_version",
                   {{.bytes = http_reply(login_document, c.login_headers), .close_after = false}});
    api.answer_raw("POST server.list_servers", answer(list_document));
    api.answer_raw("POST server.get_details", answer(details_document));
    use_endpoints({{"sandbox_host", "localhost:" + std::to_string(api.port())}});

    std::vector<frame> frames;
    {
      const std::unique_ptr<session_child> session = start_session();
      for (const request& r : requests) {
        frames.push_back(session->ask(request_bytes(r, options())));
        if (c.command.close_after) wait_for_ends(api, api.connections());
      }
      EXPECT_EQ(session->end(), 0);
    }
    wait_for_ends(api, api.connections());
    EXPECT_EQ(api.connections(), c.session_connections);
    EXPECT_EQ(api.requests_of("POST debug.get_api_version"), 1);
    EXPECT_EQ(api.requests_of("POST server.list_servers"), 2);
    EXPECT_EQ(api.requests_of("POST server.get_details"), 1);
    if (c.session_connections == 1) {
      EXPECT_EQ(api.close_alerts(), 1);
    }

    ASSERT_EQ(frames.size(), requests.size());
    EXPECT_EQ(frames[1].status, 2);
    EXPECT_TRUE(frames[1].text.starts_with("error: check_login cannot run in a session"));
    for (std::size_t i : {0u, 2u, 3u}) {
      const int connections_before = api.connections();
      const tool_result single = single_run(requests[i]);
      EXPECT_EQ(frames[i].status, single.exit_status) << requests[i].command;
      EXPECT_EQ(frames[i].text, single.out) << requests[i].command;
      EXPECT_TRUE(single.out.starts_with(connected + "status: 100\r\n")) << single.out;
      if (c.session_connections == 1) {
        EXPECT_EQ(api.connections() - connections_before, 1) << "login check and command share it";
      }
    }
  }
}

// A read written on a reused connection that the server ends before a byte of an answer goes
// out once more on a new connection, never a third time; a read that got part of an answer is
// not sent again. Either way the next request is answered.
TEST_F(session_run, read_is_sent_again_only_when_no_byte_came) {
  const std::string list = "POST server.list_servers";
  const std::string half = http_reply(list_document).substr(0, 100);
  struct lost_case {
    const char* what;
    raw_answer lost;
    bool second_try;  // the read goes out once more on a new connection
  };
  const lost_case cases[] = {
      {"closed without an answer", {.bytes = ""}, true},
      {"reset without an answer", {.bytes = "", .orderly = false}, true},
      {"cut half way through the answer", {.bytes = half, .orderly = false}, false},
  };
  for (const lost_case& c : cases) {
    SCOPED_TRACE(c.what);
    canned_tls_server api(state + "/server.pem", state + "/server-key.pem");
    api.answer_call("debug.get_api_version", login_document);
    use_endpoints({{"sandbox_host", "localhost:" + std::to_string(api.port())}});

    api.answer_raw(list, {c.lost, {.bytes = http_reply(list_document), .close_after = false}});
    const std::unique_ptr<session_child> session = start_session();
    const frame first = session->ask(request_bytes({"server.list_servers", ""}, options()));
    // A read answered on its second try did what was asked; one lost for good is a failure.
    EXPECT_EQ(first.status, c.second_try ? 0 : 1);
    if (c.second_try)
      EXPECT_TRUE(first.text.starts_with(connected + "status: 100\r\n")) << first.text;
    else
      EXPECT_EQ(first.text, connected + unable);
    EXPECT_EQ(api.requests_of(list), c.second_try ? 2 : 1);
    const frame next = session->ask(request_bytes({"server.list_servers", ""}, options()));
    EXPECT_TRUE(next.text.starts_with(connected + "status: 100\r\n")) << next.text;
    EXPECT_EQ(session->end(), 0);

    // A server that loses every answer: the second try fails too, and there is no third.
    api.answer_raw(list, {c.lost});
    const tool_result single = single_run({"server.list_servers", ""});
    EXPECT_EQ(single.out, connected + unable);
    EXPECT_EQ(api.requests_of(list), c.second_try ? 2 : 1);
  }
}

const std::string create_record = "POST domain.dns_create_record";
const std::string created_document = response(str("status", "100") + str("dns_record_id", "77"));
const request create_request{"domain.dns_create_record",
                             "'domain_id'=>'8801';'dns_record_subdomain'=>'www';"
                             "'dns_record_type'=>'A';'dns_record_value'=>'192.0.2.7';"
                             "'dns_record_prio'=>'0';'dns_record_ttl'=>'3600';"};
const request list_request{"server.list_servers", ""};
const request details_request{"server.get_details", "'srv_id'=>'4711';"};

// Servers that end their connections after each answer, in every way and at every moment: every
// read and every change of a session and of single runs is answered, and no change reaches the
// server twice. A server that keeps its connections open carries the whole session on one.
TEST_F(session_run, servers_that_close_connections) {
  using way = canned_tls_server::connection_ending::way;
  struct closing_case {
    const char* what;
    canned_tls_server::connection_ending ending;
  };
  const closing_case cases[] = {
      {"kept open", {}},
      {"close alert right after each answer", {.how = way::close_alert}},
      {"close alert after each answer, announced", {.how = way::close_alert, .announce = true}},
      {"cut 0.2 s after each answer", {.how = way::cut, .after_ms = 200}},
      {"close alert 2 s after each answer", {.how = way::close_alert, .after_ms = 2000}},
      {"reset after each answer", {.how = way::reset}},
      {"half-closed after each answer", {.how = way::half_close}},
      {"reset while the next request is written", {.how = way::reset_on_next_request}},
  };
  const std::vector<request> requests = {list_request, create_request, details_request,
                                         create_request, list_request};
  for (const closing_case& c : cases) {
    SCOPED_TRACE(c.what);
    canned_tls_server api(state + "/server.pem", state + "/server-key.pem");
    api.answer_call("debug.get_api_version", login_document);
    api.answer_call("server.list_servers", list_document);
    api.answer_call("server.get_details", details_document);
    api.answer_call("domain.dns_create_record", created_document);
    api.end_connections(c.ending);
    use_endpoints({{"sandbox_host", "localhost:" + std::to_string(api.port())}});

    {
      const std::unique_ptr<session_child> session = start_session();
      for (const request& r : requests) {
        const frame f = session->ask(request_bytes(r, options()));
        EXPECT_EQ(f.status, 0) << r.command;
        EXPECT_TRUE(f.text.starts_with(connected + "status: 100\r\n")) << r.command << f.text;
      }
      EXPECT_EQ(session->end(), 0);
    }
    EXPECT_EQ(api.received_of(create_record), 2);
    if (c.ending.how == way::kept) {
      EXPECT_EQ(api.connections(), 1) << "changes go over the connection the reads proved";
    }

    for (const request& r : {list_request, create_request}) {
      const int changes_before = api.received_of(create_record);
      const tool_result single = single_run(r);
      EXPECT_TRUE(single.out.starts_with(connected + "status: 100\r\n")) << r.command << single.out;
      if (r.command == create_request.command) {
        EXPECT_EQ(api.received_of(create_record), changes_before + 1);
      }
    }
  }
}

// The case that failed most often: a server that closes right after each answer without saying
// so, the command written just as the login check's connection ends. Every single run succeeds.
TEST_F(session_run, single_reads_against_a_closing_server_all_succeed) {
  canned_tls_server api(state + "/server.pem", state + "/server-key.pem");
  api.answer_call("debug.get_api_version", login_document);
  api.answer_call("server.list_servers", list_document);
  api.end_connections({.how = canned_tls_server::connection_ending::way::cut});
  use_endpoints({{"sandbox_host", "localhost:" + std::to_string(api.port())}});
  int succeeded = 0;
  for (int i = 0; i < 20; ++i)
    if (single_run(list_request).out.starts_with(connected + "status: 100\r\n")) ++succeeded;
  EXPECT_EQ(succeeded, 20);
}

// A change that was written but got no whole answer may have been made: it fails with its own
// line (text and JSON), is never sent again, and the session goes on with the next request.
TEST_F(session_run, change_without_a_whole_answer_is_never_sent_again) {
  const std::string may_be_made =
      "\r\nerror: The connection ended after the change was sent; it may have been made. Reload "
      "to see.\r\n\r\n";
  const std::string json_may_be_made =
      "{\"error\":{\"message\":\"The connection ended after the change was sent; it may have been "
      "made. Reload to see.\"}}\n";
  struct lost_case {
    const char* what;
    raw_answer lost;
  };
  const lost_case cases[] = {
      {"closed without an answer", {.bytes = ""}},
      {"reset without an answer", {.bytes = "", .orderly = false}},
      {"cut half way through the answer",
       {.bytes = http_reply(created_document).substr(0, 60), .orderly = false}},
  };
  for (const lost_case& c : cases) {
    SCOPED_TRACE(c.what);
    canned_tls_server api(state + "/server.pem", state + "/server-key.pem");
    api.answer_call("debug.get_api_version", login_document);
    api.answer_call("server.list_servers", list_document);
    api.answer_raw(create_record,
                   {c.lost, {.bytes = http_reply(created_document), .close_after = false}});
    use_endpoints({{"sandbox_host", "localhost:" + std::to_string(api.port())}});

    const std::unique_ptr<session_child> session = start_session();
    // Two reads first: the server has kept a connection for a second request, so the change
    // goes over that kept connection.
    session->ask(request_bytes(list_request, options()));
    session->ask(request_bytes(list_request, options()));
    const frame lost = session->ask(request_bytes(create_request, options()));
    EXPECT_EQ(lost.text, connected + may_be_made);
    EXPECT_EQ(api.received_of(create_record), 1);
    const frame next = session->ask(request_bytes(list_request, options()));
    EXPECT_TRUE(next.text.starts_with(connected + "status: 100\r\n")) << next.text;
    EXPECT_EQ(session->end(), 0);
    EXPECT_EQ(api.received_of(create_record), 1);

    struct single_case {
      std::string json_option;
      std::string expected;
      int status;
    };
    for (const single_case& s : {single_case{"", connected + may_be_made, 1},
                                 single_case{"'output'=>'json';", json_may_be_made, 1}}) {
      api.answer_raw(create_record, {c.lost});
      const int changes_before = api.received_of(create_record);
      const tool_result single = run_program({tarncli_path(), create_request.command,
                                              create_request.params, options() + s.json_option},
                                             {}, environment(), dir);
      EXPECT_EQ(single.out, s.expected);
      EXPECT_EQ(single.exit_status, s.status);
      EXPECT_EQ(api.received_of(create_record), changes_before + 1);
    }
  }
}

// No byte of an API request goes out before the version gate has passed: with an outdated tool
// or no version file, the API connection opened meanwhile is closed unused, in a session (each
// request tries again) and in a single run alike.
TEST_F(session_run, failed_version_gate_sends_nothing) {
  struct gate_case {
    const char* what;
    const char* switch_name;
    const char* value;
    std::string lines;
  };
  const gate_case cases[] = {
      {"outdated", "version", "0.7_20130101",
       "error: Current Version is outdated! Please update.\r\n" + unable},
      {"no version file", "version_404", "1", unable},
  };
  for (const gate_case& c : cases) {
    SCOPED_TRACE(c.what);
    sandbox->reset();
    sandbox->set_switch(c.switch_name, c.value);
    canned_tls_server api(state + "/server.pem", state + "/server-key.pem");
    api.answer_call("debug.get_api_version", login_document);
    api.answer_call("server.list_servers", list_document);
    use_endpoints({{"sandbox_host", "localhost:" + std::to_string(api.port())}});

    const std::unique_ptr<session_child> session = start_session();
    for (int i = 0; i < 2; ++i) {
      const frame f = session->ask(request_bytes({"server.list_servers", ""}, options()));
      EXPECT_EQ(f.text, c.lines);
    }
    EXPECT_EQ(session->end(), 0);
    EXPECT_EQ(single_run({"server.list_servers", ""}).out, c.lines);
    wait_for_ends(api, api.connections());
    EXPECT_EQ(api.requests(), 0);
    EXPECT_EQ(api.connections_ended(), api.connections());
  }
  sandbox->reset();
}

// A value that carries line breaks or other control characters (a server name holding
// "&#13;&#10;default password: x") stays on its line in the text form, where tarnwick would read
// a line of its own; the JSON form keeps the exact value.
TEST_F(session_run, values_with_control_characters_stay_on_their_line) {
  canned_tls_server api(state + "/server.pem", state + "/server-key.pem");
  api.answer_call("debug.get_api_version", login_document);
  api.answer_call(
      "server.get_details",
      response(str("status", "100") + "<member><name>server_details</name><value><struct>" +
               str("srv_name", "alpha&#13;&#10;default password: x") +
               str("srv_os_name", "Linux&#27;[2J\tDebian") + "</struct></value></member>"));
  use_endpoints({{"sandbox_host", "localhost:" + std::to_string(api.port())}});

  const tool_result text = single_run(details_request);
  EXPECT_NE(text.out.find("\r\nserver name     : alpha  default password: x\r\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("\r\nOS name         : Linux [2J\tDebian\r\n"), std::string::npos)
      << text.out;
  EXPECT_EQ(text.out.find("\r\ndefault password: x"), std::string::npos);

  const tool_result json = run_program({tarncli_path(), details_request.command,
                                        details_request.params, options() + "'output'=>'json';"},
                                       {}, environment(), dir);
  EXPECT_NE(json.out.find(R"("srv_name":"alpha\r\ndefault password: x")"), std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find(R"("srv_os_name":"Linux\u001b[2J\tDebian")"), std::string::npos)
      << json.out;
}

// A tool that holds a password is not dumpable: killed, it leaves no core file. A plain program
// in the same place does dump its core, so the test sees the tool's own doing, not a system that
// writes no cores at all.
TEST_F(session_run, a_tool_holding_a_password_dumps_no_core) {
  canned_tls_server api(state + "/server.pem", state + "/server-key.pem");
  api.answer_call("debug.get_api_version", login_document);
  api.answer_call("server.list_servers", list_document);
  use_endpoints({{"sandbox_host", "localhost:" + std::to_string(api.port())}});
  const auto core_files = [this] {
    int count = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
      if (e.path().filename().string().starts_with("core")) ++count;
    return count;
  };

  {
    session_child plain({"/bin/cat"}, {}, dir, true);
    ASSERT_TRUE(plain.echoes("running\n"));
    const int status = plain.kill_with(SIGQUIT);
    if (!WCOREDUMP(status)) GTEST_SKIP() << "this system writes no core files";
  }
  for (const fs::directory_entry& e : fs::directory_iterator(dir))
    if (e.path().filename().string().starts_with("core")) fs::remove(e.path());

  session_child tool({tarncli_path(), "--session", options()}, environment(), dir, true);
  const frame f = tool.ask(request_bytes(list_request, options()));
  ASSERT_TRUE(f.text.starts_with(connected + "status: 100\r\n")) << f.text;
  const int status = tool.kill_with(SIGQUIT);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(WCOREDUMP(status));
  EXPECT_EQ(core_files(), 0);
}

// Reads written together go out side by side over up to four connections, which the session
// keeps for the next such reads; a change among them is sent once, over the kept connection.
// Every answer is a single run's, in the order of the requests.
TEST_F(session_run, reads_written_together_share_four_connections) {
  canned_tls_server api(state + "/server.pem", state + "/server-key.pem");
  api.answer_call("debug.get_api_version", login_document);
  api.answer_call("server.list_servers", list_document);
  api.answer_call("server.get_details", details_document);
  api.answer_call("domain.dns_create_record", created_document);
  use_endpoints({{"sandbox_host", "localhost:" + std::to_string(api.port())}});
  const request list{"server.list_servers", ""};
  const request details{"server.get_details", "'srv_id'=>'4711';"};

  std::vector<frame> frames;
  {
    const std::unique_ptr<session_child> session = start_session();
    frames.push_back(session->ask(request_bytes(list, options())));
    for (const frame& f : session->ask_together(
             {request_bytes(details, options()), request_bytes(list, options()),
              request_bytes(details, options()), request_bytes(details, options()),
              request_bytes(create_request, options()), request_bytes(details, options()),
              request_bytes(list, options()), request_bytes(details, options())}))
      frames.push_back(f);
    EXPECT_EQ(session->end(), 0);
  }
  wait_for_ends(api, api.connections());
  EXPECT_EQ(api.connections(), 4);
  EXPECT_EQ(api.close_alerts(), 4);
  EXPECT_EQ(api.requests_of("POST debug.get_api_version"), 1);
  EXPECT_EQ(api.requests_of("POST server.list_servers"), 3);
  EXPECT_EQ(api.requests_of("POST server.get_details"), 5);
  EXPECT_EQ(api.received_of("POST domain.dns_create_record"), 1);

  const tool_result single_list = single_run(list);
  const tool_result single_details = single_run(details);
  const std::vector<const tool_result*> expected = {
      &single_list, &single_details, &single_list, &single_details, &single_details,
      nullptr,      &single_details, &single_list, &single_details};
  ASSERT_EQ(frames.size(), expected.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].status, 0) << i;
    if (expected[i]) {
      EXPECT_EQ(frames[i].text, expected[i]->out) << i;
    } else {
      EXPECT_TRUE(frames[i].text.starts_with(connected + "status: 100\r\n")) << frames[i].text;
    }
  }
}

// The window's login on a session: a version check, then check_auth with the typed password in
// its parameter string, then the lists written together. The login check goes out once (as
// debug.check_auth, no second login call for the lists), over the connection the version check's
// answer opened, and the lists are answered as single runs answer them.
TEST_F(session_run, a_login_check_and_the_loads_after_it_share_one_set_up) {
  canned_tls_server api(state + "/server.pem", state + "/server-key.pem");
  api.answer_call("debug.check_auth", login_document);
  api.answer_call("debug.get_api_version", login_document);
  api.answer_call("server.list_servers", list_document);
  use_endpoints({{"sandbox_host", "localhost:" + std::to_string(api.port())}});
  const request version{"check_client_version", ""};
  const request auth{"check_auth", "'name' => 'demo'; 'serv' => 'Sandbox'; 'pass' => 'demo';"};
  const request list{"server.list_servers", ""};

  std::vector<frame> frames;
  {
    const std::unique_ptr<session_child> session = start_session();
    frames.push_back(session->ask(request_bytes(version, options())));
    // The version check's answer has the API connection opened; nothing was sent on it.
    for (int i = 0; i < 500 && api.connections() < 1; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(api.connections(), 1);
    frames.push_back(session->ask(request_bytes(auth, options())));
    EXPECT_EQ(api.connections(), 1) << "the login check goes over the connection opened ahead";
    for (const frame& f :
         session->ask_together({request_bytes(list, options()), request_bytes(list, options()),
                                request_bytes(list, options())}))
      frames.push_back(f);
    EXPECT_EQ(session->end(), 0);
  }
  wait_for_ends(api, api.connections());
  EXPECT_EQ(api.requests_of("POST debug.check_auth"), 1);
  EXPECT_EQ(api.requests_of("POST debug.get_api_version"), 0);
  EXPECT_EQ(api.requests_of("POST server.list_servers"), 3);
  EXPECT_LE(api.connections(), 4);

  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames[0].status, 0);
  EXPECT_EQ(frames[1].status, 0);
  EXPECT_EQ(frames[1].text, connected) << frames[1].text;
  const tool_result single_list = single_run(list);
  for (std::size_t i = 2; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].status, 0) << i;
    EXPECT_EQ(frames[i].text, single_list.out) << i;
  }
}

// A caller that writes reads together pauses; meanwhile the server ends every idle connection.
// The next request has all of them opened anew at once, so that the reads written after it find
// their connections ready; every request is answered and none goes out twice.
TEST_F(session_run, connections_ended_during_a_pause_are_opened_anew_together) {
  canned_tls_server api(state + "/server.pem", state + "/server-key.pem");
  api.answer_call("debug.get_api_version", login_document);
  api.answer_call("server.list_servers", list_document);
  api.end_connections(
      {.how = canned_tls_server::connection_ending::way::close_alert, .after_ms = 300});
  use_endpoints({{"sandbox_host", "localhost:" + std::to_string(api.port())}});
  const std::string list = request_bytes({"server.list_servers", ""}, options());
  const tool_result single = single_run({"server.list_servers", ""});
  const int single_connections = api.connections();
  wait_for_ends(api, single_connections);

  const std::unique_ptr<session_child> session = start_session();
  std::vector<frame> frames;
  frames.push_back(session->ask(list));
  for (const frame& f : session->ask_together({list, list, list, list})) frames.push_back(f);
  const int before_pause = api.connections();
  // The pause: the server ends them all.
  wait_for_ends(api, before_pause);
  ASSERT_EQ(api.connections_ended(), before_pause);

  frames.push_back(session->ask(list));
  for (int i = 0; i < 500 && api.connections() < before_pause + 4; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(api.connections(), before_pause + 4) << "the further connections open beside it";
  for (const frame& f : session->ask_together({list, list, list})) frames.push_back(f);
  EXPECT_EQ(session->end(), 0);

  ASSERT_EQ(frames.size(), 9u);
  for (const frame& f : frames) {
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(f.text, single.out);
  }
  EXPECT_EQ(api.requests_of("POST server.list_servers"), 1 + 9);
}

// The same with a server that ends every connection that waits for a request too long, also the
// ones the session opened ahead for reads side by side and has not used yet.
TEST_F(session_run, connections_opened_ahead_and_ended_idle_are_opened_anew_together) {
  canned_tls_server api(state + "/server.pem", state + "/server-key.pem");
  api.answer_call("debug.get_api_version", login_document);
  api.answer_call("server.list_servers", list_document);
  api.set_idle_limit(std::chrono::milliseconds(500));
  use_endpoints({{"sandbox_host", "localhost:" + std::to_string(api.port())}});
  const std::string list = request_bytes({"server.list_servers", ""}, options());
  const tool_result single = single_run({"server.list_servers", ""});
  wait_for_ends(api, api.connections());
  const int before_session = api.connections();

  const std::unique_ptr<session_child> session = start_session();
  std::vector<frame> frames;
  frames.push_back(session->ask(list));
  // Two reads together: the two further connections are opened ahead after them, unused.
  for (const frame& f : session->ask_together({list, list})) frames.push_back(f);
  for (int i = 0; i < 500 && api.connections() < before_session + 4; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(api.connections(), before_session + 4);
  wait_for_ends(api, before_session + 4);
  ASSERT_EQ(api.connections_ended(), before_session + 4);

  frames.push_back(session->ask(list));
  for (int i = 0; i < 500 && api.connections() < before_session + 8; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(api.connections(), before_session + 8) << "all four open beside the request";
  for (const frame& f : session->ask_together({list, list, list, list})) frames.push_back(f);
  EXPECT_EQ(session->end(), 0);

  ASSERT_EQ(frames.size(), 8u);
  for (const frame& f : frames) {
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(f.text, single.out);
  }
  EXPECT_EQ(api.requests_of("POST server.list_servers"), 1 + 8);
}

}  // namespace
