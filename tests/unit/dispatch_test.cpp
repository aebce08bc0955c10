#include <gtest/gtest.h>
#include <malloc.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "common/protect.h"
#include "support/run_tool.h"
#include "tarncli/dispatch.h"
#include "tarncli/run_output.h"
#include "tarncli/tool_failure.h"
#include "tarncli/tool_output.h"
#include "tarncli/xmlrpc/api_client.h"

// Watches the memory given back for one text: a password left in freed memory is what a core
// file of the run shows. Under AddressSanitizer, whose allocator must see its own operator
// delete, the allocator's free hook sees every block just before it is given back; otherwise a
// replaced operator delete does.
namespace freed_memory {
std::atomic<const std::string*> watched{nullptr};
std::atomic<int> copies_found{0};

void note(const void* block, std::size_t size) {
  const std::string* text = watched.load();
  if (block && text && !text->empty() && ::memmem(block, size, text->data(), text->size()))
    ++copies_found;
}
}  // namespace freed_memory

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocator interface (its header is not installed with every compiler).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             std::size_t),
                                                         void (*free_hook)(const volatile void*));
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* block);

namespace freed_memory {
void free_hook(const volatile void* block) {
  if (block) note(const_cast<const void*>(block), __sanitizer_get_allocated_size(block));
}
const bool hook_installed = __sanitizer_install_malloc_and_free_hooks(nullptr, free_hook) != 0;
}  // namespace freed_memory
const bool freed_memory_watched = freed_memory::hook_installed;
#else
constexpr bool freed_memory_watched = true;

void operator delete(void* block) noexcept {
  if (block) freed_memory::note(block, ::malloc_usable_size(block));
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept { ::operator delete(block); }
#endif

namespace {

namespace fs = std::filesystem;

// What the dispatch handed to the operations it reached.
struct call_record {
  std::string operation;
  std::vector<std::string> values;
  std::string output_path;
  int number = 0;
};

// A private folder with a settings file, the tool's output captured, and recording operations.
class dispatch_test : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = make_temp_folder("tarncli-dispatch");
    config_ = folder_ + "/config.ini";
    old_xdg_ = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    setenv("XDG_DATA_HOME", (folder_ + "/data").c_str(), 1);
    set_tool_out(&out_);

    actions_.update_client = [this] { return record("update_client"), true; };
    actions_.check_client_version = [this](bool quiet) {
      return record(quiet ? "check_client_version quiet" : "check_client_version verbose"),
             client_version::current;
    };
    actions_.check_login = [this](const std::string& s, const std::string& n, const std::string& p,
                                  api_client&) {
      calls_.push_back({"check_login", {s, n, p}, {}, 0});
      return login_succeeds_;
    };
    actions_.check_auth = [this](const std::string& s, const std::string& n, const std::string& p,
                                 api_client&) {
      calls_.push_back({"check_auth", {s, n, p}, {}, 0});
      return true;
    };
    actions_.run_api_command = [this](int number, const std::vector<std::string>& values,
                                      const std::string& output, api_client&) {
      calls_.push_back({"run_api_command", values, output, number});
      if (handler_) handler_();
      return true;
    };
  }
  void TearDown() override {
    set_tool_out(nullptr);
    if (old_xdg_.empty())
      unsetenv("XDG_DATA_HOME");
    else
      setenv("XDG_DATA_HOME", old_xdg_.c_str(), 1);
    fs::remove_all(folder_);
  }

  void record(const std::string& operation) { calls_.push_back({operation, {}, {}, 0}); }
  void write_settings(const std::string& text) { std::ofstream(config_, std::ios::binary) << text; }
  std::string options() const { return "'config_file' => '" + config_ + "';"; }

  // Runs with `input` on a pipe as standard input; `unread` receives what the run left in it.
  int run(const std::vector<std::string>& args, const std::string& input = {},
          std::string* unread = nullptr) {
    int ends[2];
    if (::pipe(ends) != 0) throw std::runtime_error("pipe");
    // The inputs are far smaller than a pipe's buffer: written whole before the run.
    const bool written =
        ::write(ends[1], input.data(), input.size()) == static_cast<ssize_t>(input.size());
    ::close(ends[1]);
    const int status = written ? run_command_line(args, ends[0], actions_) : -1;
    if (unread) {
      unread->clear();
      char buffer[4096];
      ssize_t n = 0;
      while ((n = ::read(ends[0], buffer, sizeof buffer)) > 0)
        unread->append(buffer, static_cast<std::size_t>(n));
    }
    ::close(ends[0]);
    return status;
  }

  std::string folder_;
  std::string config_;
  std::string old_xdg_;
  std::ostringstream out_;
  command_actions actions_;
  std::vector<call_record> calls_;
  bool login_succeeds_ = true;
  std::function<void()> handler_;
};

// Sets an environment variable while it lives (empty text: unset) and puts the old value back.
struct scoped_environment {
  std::string name;
  std::optional<std::string> old;
  scoped_environment(std::string n, const std::string& value) : name(std::move(n)) {
    if (const char* v = std::getenv(name.c_str())) old = v;
    if (value.empty())
      ::unsetenv(name.c_str());
    else
      ::setenv(name.c_str(), value.c_str(), 1);
  }
  scoped_environment(const scoped_environment&) = delete;
  scoped_environment& operator=(const scoped_environment&) = delete;
  ~scoped_environment() {
    if (old)
      ::setenv(name.c_str(), old->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
};

// Runs with the current folder set to `folder` and puts the old one back.
struct in_folder {
  fs::path old = fs::current_path();
  explicit in_folder(const std::string& folder) { fs::current_path(folder); }
  ~in_folder() { fs::current_path(old); }
};

TEST_F(dispatch_test, without_arguments_reports_the_default_settings_file_then_the_usage) {
  in_folder here(folder_);
  const scoped_environment xdg("XDG_CONFIG_HOME", folder_ + "/xdg");
  const scoped_environment config("TARNCLI_CONFIG", "");
  const scoped_environment account("TARNCLI_ACCOUNT", "");
  // No command is a usage error; standard output keeps its line.
  EXPECT_EQ(run({}), 2);
  EXPECT_EQ(out_.str(), no_settings_line(folder_));

  out_.str({});
  write_settings("");
  EXPECT_EQ(run({}), 2);
  EXPECT_EQ(out_.str(), "syntax is \"<command>\" \"'<param1>' => '<value1>'; ...\"\r\n");
  EXPECT_TRUE(calls_.empty());
}

// The settings file is looked for before anything runs, also for the commands that never read it.
TEST_F(dispatch_test, missing_settings_file_stops_every_command) {
  fs::create_directory(folder_ + "/a_folder");
  // A FIFO that nobody writes to, and a device without end: neither may block or run on.
  ASSERT_EQ(::mkfifo((folder_ + "/fifo.ini").c_str(), 0600), 0);
  for (const std::string& path : {folder_ + "/absent.ini", folder_ + "/a_folder",
                                  folder_ + "/fifo.ini", std::string("/dev/zero")}) {
    out_.str({});
    EXPECT_EQ(run({"update_client", "", "'config_file'=>'" + path + "';"}), 1);
    EXPECT_EQ(out_.str(), "config \"" + path + "\" not found\r\n");
  }
  EXPECT_TRUE(calls_.empty());
}

TEST_F(dispatch_test, unknown_command_names_give_the_usage_line) {
  write_settings("");
  for (const char* name : {"server.get_details ", "SERVER.GET_DETAILS", "nothing"}) {
    out_.str({});
    EXPECT_EQ(run({name, "'srv_id' => '7';", options()}), 2);
    EXPECT_EQ(out_.str(), "syntax is \"<command>\" \"'<param1>' => '<value1>'; ...\"\r\n") << name;
  }
  EXPECT_TRUE(calls_.empty());
}

TEST_F(dispatch_test, tool_commands_reach_their_operations) {
  write_settings("");
  EXPECT_EQ(run({"update_client", "", options()}), 0);
  EXPECT_EQ(run({"check_client_version", "", options()}), 0);
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[0].operation, "update_client");
  EXPECT_EQ(calls_[1].operation, "check_client_version verbose");
}

// The GUI passes the password on standard input; a pass pair on the command line, even empty,
// keeps standard input unread. The password line is read up to its line end and no further, at
// most 4096 bytes; a longer one is refused before any login.
TEST_F(dispatch_test, login_commands_take_the_password_from_the_pair_or_standard_input) {
  struct login_case {
    const char* what;
    const char* command;
    const char* params;
    std::string input;
    std::string expected_pass;
    std::string unread;    // what stays in standard input
    bool refused = false;  // no login; the run reports an input error
  };
  const std::string long_password(4096, 'p');
  const login_case cases[] = {
      {"pair given", "check_login", "'serv'=>'Sandbox';'name'=>'demo';'pass'=>'pw';", "typed\n",
       "pw", "typed\n"},
      {"empty pair", "check_login", "'serv'=>'Sandbox';'name'=>'demo';'pass'=>'';", "typed\n", "",
       "typed\n"},
      {"no pair: first line", "check_login", "'serv'=>'Sandbox';'name'=>'demo';",
       "typed\r\nsecond\n", "typed", "second\n"},
      {"no pair: no line end", "check_auth", "'serv'=>'Sandbox';'name'=>'demo';", "typed", "typed",
       ""},
      {"no pair: closed input", "check_auth", "'serv'=>'Sandbox';'name'=>'demo';", "", "", ""},
      {"no pair: password of 4096 bytes", "check_auth", "'serv'=>'Sandbox';'name'=>'demo';",
       long_password + "\nnext", long_password, "next"},
      {"no pair: 4096 bytes and CR", "check_auth", "'serv'=>'Sandbox';'name'=>'demo';",
       long_password.substr(1) + "\r\n", long_password.substr(1), ""},
      {"no pair: line of 4097 bytes", "check_login", "'serv'=>'Sandbox';'name'=>'demo';",
       long_password + "q\n", "", "\n", true},
      {"no pair: 4096 bytes, then CR", "check_login", "'serv'=>'Sandbox';'name'=>'demo';",
       long_password + "\r\n", "", "\n", true},
  };
  write_settings("");
  for (const login_case& c : cases) {
    calls_.clear();
    out_.str({});
    std::string unread;
    const int status = run({c.command, c.params, options()}, c.input, &unread);
    EXPECT_EQ(unread, c.unread) << c.what;
    if (c.refused) {
      EXPECT_EQ(status, unexpected_failure_status) << c.what;
      EXPECT_TRUE(calls_.empty()) << c.what;
      EXPECT_EQ(out_.str(), std::string(unexpected_failure_line) +
                                "\r\ninput error: the password line is longer than 4096 bytes\r\n")
          << c.what;
      continue;
    }
    EXPECT_EQ(status, 0) << c.what;
    ASSERT_EQ(calls_.size(), 1u) << c.what;
    EXPECT_EQ(calls_[0].operation, c.command) << c.what;
    EXPECT_EQ(calls_[0].values, (std::vector<std::string>{"Sandbox", "demo", c.expected_pass}))
        << c.what;
  }
}

TEST_F(dispatch_test, api_command_logs_in_with_the_settings_then_runs_with_values_in_table_order) {
  const std::string stored = protect_password("s3cret");
  ASSERT_TRUE(stored.starts_with("fk1:"));
  write_settings("[window]\r\nwidth=800\r\n[login]\r\nname=demo\r\npass=" + stored +
                 "\r\nserv=Sandbox\r\n");

  const std::string graph = folder_ + "/graph.png";
  EXPECT_EQ(run({"server.get_traffic_graph",
                 "'graph_language' => 'en'; 'srv_id' => '4711'; 'graph_mode' => 'day';",
                 options() + "'output_file' => '" + graph + "';"}),
            0);
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[0].operation, "check_login");
  EXPECT_EQ(calls_[0].values, (std::vector<std::string>{"Sandbox", "demo", "s3cret"}));
  EXPECT_EQ(calls_[1].number, 15);
  EXPECT_EQ(calls_[1].values, (std::vector<std::string>{"4711", "day", "en"}));
  EXPECT_EQ(calls_[1].output_path, graph);
}

// The password reaches the login check as stored, and no copy of it is left in freed memory on
// the way (the settings file's buffer, its lines, the lookup).
TEST_F(dispatch_test, settings_values_reach_the_login_check_as_stored) {
  struct settings_case {
    const char* what;
    std::string text;
    std::vector<std::string> expected;  // serv, name, pass
  };
  const std::string protected_pass = protect_password("protected-secret-4711");
  const settings_case cases[] = {
      {"password in the clear from an older version",
       "[login]\nname=demo\npass=clear-secret-4711\nserv=Devel\n",
       {"Devel", "demo", "clear-secret-4711"}},
      {"short password in the clear", "[login]\r\npass=pw4711\r\n", {"", "", "pw4711"}},
      {"protected password",
       "[login]\nname=demo\npass=" + protected_pass + "\nserv=Sandbox\n",
       {"Sandbox", "demo", "protected-secret-4711"}},
      {"no login section", "[window]\nleft=1\n", {"", "", ""}},
      {"damaged protected value",
       "[login]\nname=demo\npass=fk1:AAAA\nserv=Sandbox\n",
       {"Sandbox", "demo", ""}},
  };
  // The login check looks at the password without copying it.
  std::string pass_seen;
  bool pass_matches = false;
  actions_.check_login = [&](const std::string& s, const std::string& n, const std::string& p,
                             api_client&) {
    pass_matches = p == pass_seen;
    calls_.push_back({"check_login", {s, n}, {}, 0});
    return true;
  };
  // The watch sees a copy given back, so that a count of 0 below means something in this build.
  if (freed_memory_watched) {
    pass_seen = "watched-secret-4711";
    freed_memory::copies_found = 0;
    freed_memory::watched = &pass_seen;
    const std::string* copy = new std::string(pass_seen);
    asm volatile("" : : "r"(copy->data()) : "memory");  // the copy is made, not optimized away
    delete copy;
    freed_memory::watched = nullptr;
    EXPECT_EQ(freed_memory::copies_found, 1);
  }
  for (const settings_case& c : cases) {
    calls_.clear();
    write_settings(c.text);
    pass_seen = c.expected[2];
    pass_matches = false;
    freed_memory::copies_found = 0;
    freed_memory::watched = &pass_seen;
    EXPECT_EQ(run({"server.list_servers", "", options()}), 0);
    freed_memory::watched = nullptr;
    ASSERT_FALSE(calls_.empty()) << c.what;
    EXPECT_EQ(calls_[0].values, std::vector<std::string>(c.expected.begin(), c.expected.end() - 1))
        << c.what;
    EXPECT_TRUE(pass_matches) << c.what;
    if (freed_memory_watched) {
      EXPECT_EQ(freed_memory::copies_found, 0) << c.what;
    }
  }
}

TEST_F(dispatch_test, failed_login_keeps_the_handler_from_running) {
  write_settings("[login]\nname=demo\npass=x\nserv=Sandbox\n");
  login_succeeds_ = false;
  EXPECT_EQ(run({"server.get_details", "'srv_id' => '1';", options()}), 0);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].operation, "check_login");
}

// An options string with only output_file leaves the settings file at config.ini in the current
// folder; missing keys give empty values.
TEST_F(dispatch_test, output_file_alone_keeps_the_default_settings_path) {
  in_folder here(folder_);
  write_settings("[login]\nname=demo\npass=x\nserv=Sandbox\n");
  EXPECT_EQ(run({"server.ipv6addr_set_reverse", "'srv_id' => '9';", "'output_file' => 'x.png';"}),
            0);
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[1].values, (std::vector<std::string>{"9", "", ""}));
  EXPECT_EQ(calls_[1].output_path, "x.png");
}

TEST_F(dispatch_test, unexpected_failure_is_reported_after_the_lines_already_written) {
  write_settings("[login]\nname=demo\npass=x\nserv=Sandbox\n");
  struct failure_case {
    const char* what;
    std::function<void()> fail;
    const char* detail;
  };
  const failure_case cases[] = {
      {"tool failure",
       [] { throw tool_failure("file error", "cannot create \"/no/such/graph.png\""); },
       "file error: cannot create \"/no/such/graph.png\""},
      {"other error", [] { throw std::runtime_error("date \"31.02.x\" cannot be read"); },
       "internal error: date \"31.02.x\" cannot be read"},
  };
  for (const failure_case& c : cases) {
    out_.str({});
    handler_ = [&] {
      write_line("status line");
      c.fail();
    };
    EXPECT_NE(run({"server.get_details", "'srv_id' => '1';", options()}), 0) << c.what;
    EXPECT_EQ(out_.str(), "status line\r\nerror: tarncli stopped on an unexpected failure\r\n" +
                              std::string(c.detail) + "\r\n")
        << c.what;
  }
}

// A usage error of the options ends the run with status 2 before anything is read or called: no
// settings file, no password, no operation.
TEST_F(dispatch_test, output_usage_errors_stop_before_anything_runs) {
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"server.list_servers", "", "'output'=>'yaml';"},
       "error: the option 'output' takes 'text' or 'json'\r\n"},
      {{"check_login", "'serv'=>'Sandbox';'name'=>'demo';", "'output'=>'';"},
       "error: the option 'output' takes 'text' or 'json'\r\n"},
      {{"check_login", "'serv'=>'Sandbox';'name'=>'demo';", "'output'=>'json';"},
       "error: 'output' => 'json' needs an API command; check_login writes text only\r\n"},
      {{"check_auth", "", "'output'=>'json';"},
       "error: 'output' => 'json' needs an API command; check_auth writes text only\r\n"},
      {{"check_client_version", "", "'output'=>'json';"},
       "error: 'output' => 'json' needs an API command; check_client_version writes text only\r\n"},
      {{"update_client", "", "'output'=>'json';"},
       "error: 'output' => 'json' needs an API command; update_client writes text only\r\n"},
      {{"no.such_command", "", "'output'=>'json';"},
       "error: 'output' => 'json' needs an API command; this one is not known\r\n"},
  };
  in_folder here(folder_);  // no config.ini here: the usage error comes first
  for (const auto& c : cases) {
    out_.str({});
    std::string unread;
    EXPECT_EQ(run(c.args, "secret\n", &unread), 2) << c.args[0];
    EXPECT_EQ(out_.str(), c.line) << c.args[0];
    EXPECT_EQ(unread, "secret\n") << c.args[0] << ": the password stays unread";
  }
  EXPECT_TRUE(calls_.empty());
}

// In the JSON form every failure is one error document and exit status 1; the login lines and
// the handler's text never show.
TEST_F(dispatch_test, json_form_reports_failures_as_one_error_document) {
  const std::string json = "'output'=>'json';";
  // The settings file is missing: its line becomes the message.
  EXPECT_EQ(run({"server.list_servers", "", "'config_file'=>'" + folder_ + "/absent.ini';" + json}),
            1);
  EXPECT_EQ(out_.str(),
            "{\"error\":{\"message\":\"config \\\"" + folder_ + "/absent.ini\\\" not found\"}}\n");

  write_settings("[login]\nname=demo\npass=x\nserv=Sandbox\n");
  // The login check fails with the version gate's lines: the first error line counts.
  out_.str({});
  login_succeeds_ = false;
  actions_.check_login = [](const std::string&, const std::string&, const std::string&,
                            api_client&) {
    report_failure("error: Current Version is outdated! Please update.");
    report_failure("\r\nerror: Unable to connect to the server!\r\n");
    return false;
  };
  EXPECT_EQ(run({"server.list_servers", "", options() + json}), 1);
  EXPECT_EQ(out_.str(),
            "{\"error\":{\"message\":\"Current Version is outdated! Please update.\"}}\n");

  // An unexpected failure: its first line is the message, its second the detail.
  out_.str({});
  actions_.check_login = [](const std::string&, const std::string&, const std::string&,
                            api_client&) {
    write_text_form_line("\r\nConnection successful!\r\n");
    return true;
  };
  handler_ = [] { throw tool_failure("file error", "cannot create \"/no/such/graph.png\""); };
  const std::string graph = "'output_file'=>'/no/such/graph.png';";
  EXPECT_EQ(run({"server.get_traffic_graph", "'srv_id' => '1';", options() + graph + json}), 1);
  EXPECT_EQ(out_.str(),
            "{\"error\":{\"message\":\"tarncli stopped on an unexpected failure\",\"detail\":"
            "\"file error: cannot create \\\"/no/such/graph.png\\\"\"}}\n");

  // The text form of the same run writes what it always wrote; a file that cannot be written is
  // a handled failure.
  out_.str({});
  EXPECT_EQ(run({"server.get_traffic_graph", "'srv_id' => '1';",
                 options() + graph + "'output'=>'text';"}),
            1);
  EXPECT_EQ(out_.str(),
            "\r\nConnection successful!\r\n\r\nerror: tarncli stopped on an unexpected failure\r\n"
            "file error: cannot create \"/no/such/graph.png\"\r\n");
}

}  // namespace
