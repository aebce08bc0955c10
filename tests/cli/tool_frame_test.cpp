// The frame of every tarncli run, seen from outside: settings file and usage lines, the settings
// written by the GUI (protected password) read back, and the report of an unexpected failure.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/protect.h"
#include "support/run_tool.h"
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;

// Starts tarncli as a separate process and judges it by its exit status and the text it prints.
// The first test needs no sandbox: it runs a table of argument lists in one temporary folder, with
// or without a settings file. The later tests share a fixture that ties a private folder, a
// sandbox and the tool's environment together. Each of them writes its settings file first, then
// runs the tool, then checks the output and, in most of them, the calls the sandbox recorded.
const std::string usage_line = "syntax is \"<command>\" \"'<param1>' => '<value1>'; ...\"\r\n";

// Owns a folder for the length of a scope; the destructor deletes it with everything the tool left
// inside, even when an ASSERT ends the test early.
struct temp_folder {
  std::string path = make_temp_folder("tarncli-frame");
  ~temp_folder() { fs::remove_all(path); }
};

TEST(tool_frame, settings_file_and_usage_lines) {
  temp_folder dir;
  struct frame_case {
    const char* what;
    std::vector<std::string> args;
    bool settings_present;
    std::string expected;
    int status;  // 1: the settings file is missing; 2: no command, or one that is not known
  };
  const frame_case cases[] = {
      {"no arguments, no config.ini", {}, false, no_settings_line(dir.path), 2},
      {"update without settings does nothing else",
       {"update_client"},
       false,
       no_settings_line(dir.path),
       1},
      {"named settings file missing",
       {"server.list_servers", "", "'config_file'=>'nowhere/x.ini';"},
       true,
       "config \"nowhere/x.ini\" not found\r\n",
       1},
      {"no arguments, config.ini present", {}, true, usage_line, 2},
      {"trailing blank in the command", {"server.list_servers "}, true, usage_line, 2},
      {"command in other case", {"Server.List_Servers"}, true, usage_line, 2},
  };
  for (const frame_case& c : cases) {
    // All cases share one folder, so the file of an earlier case has to go first; removing a file
    // that is not there is no error.
    fs::remove(dir.path + "/config.ini");
    if (c.settings_present) std::ofstream(dir.path + "/config.ini") << "[login]\n";
    std::vector<std::string> argv{tarncli_path()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const tool_result r = run_program(argv, {}, own_settings_environment(dir.path), dir.path);
    EXPECT_EQ(r.exit_status, c.status) << c.what;
    // The whole output is compared, so one extra line before or after the expected text fails the
    // case.
    EXPECT_EQ(r.out, c.expected) << c.what;
  }
}

class tool_frame_sandbox : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = dir_.path + "/data";
    config_ = dir_.path + "/config.ini";
  }
  // Uses the same data folder as protect_as_gui, which is what lets the tool open a password
  // stored by that helper.
  tool_result run(const std::vector<std::string>& args) {
    std::vector<std::string> argv{tarncli_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(
        argv, {}, {{"TARNWICK_ENDPOINTS", sandbox_.endpoints_path()}, {"XDG_DATA_HOME", data_}},
        dir_.path);
  }
  // Protects the password as the GUI does, under the same per-user key the tool will use.
  std::string protect_as_gui(const std::string& plain) {
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied before setenv, because the pointer from getenv may no longer be valid once the
    // variable changes.
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", data_.c_str(), 1);
    std::string stored = protect_password(plain);
    // The environment belongs to the whole test process, so the change is undone here. A variable
    // that was set but empty ends up unset.
    if (saved.empty())
      unsetenv("XDG_DATA_HOME");
    else
      setenv("XDG_DATA_HOME", saved.c_str(), 1);
    return stored;
  }
  // Ends with a semicolon so that a test can append further options directly.
  std::string options() const { return "'config_file' => '" + config_ + "';"; }

  // Declared before the sandbox and so destroyed after it: the sandbox is gone before its folder
  // is deleted.
  temp_folder dir_;
  sandbox_process sandbox_;
  std::string data_;
  std::string config_;
};

TEST_F(tool_frame_sandbox, protected_password_written_by_the_gui_logs_in) {
  const std::string stored = protect_as_gui("demo");
  // Without this check a password stored in plain text would also log in, and the test would prove
  // nothing about protection.
  ASSERT_TRUE(stored.starts_with("fk1:"));
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // tool starts. The foreign section and the CRLF line ends must not disturb reading the login.
  std::ofstream(config_) << "[window]\r\nwidth=900\r\n\r\n[login]\r\nname=demo\r\npass=" << stored
                         << "\r\nserv=Sandbox\r\n";
  const tool_result r = run({"server.list_servers", "", options()});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_TRUE(r.out.starts_with("\r\nConnection successful!\r\n\r\n")) << r.out;

  const std::vector<sandbox_call> calls = sandbox_.calls();
  ASSERT_FALSE(calls.empty());
  ASSERT_GE(calls.back().params.size(), 2u);
  EXPECT_EQ(calls.back().params[1], (std::pair<std::string, std::string>{"password", "demo"}));
}

// A value protected under another user's key opens to an empty password; the API refuses it.
TEST_F(tool_frame_sandbox, password_protected_by_another_key_is_sent_empty) {
  const std::string stored = protect_as_gui("demo");
  // Takes away the key the value was protected under, so the tool run cannot recover "demo" from
  // it.
  fs::remove_all(data_);
  std::ofstream(config_) << "[login]\nname=demo\npass=" << stored << "\nserv=Sandbox\n";
  const tool_result r = run({"server.list_servers", "", options()});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_TRUE(r.out.starts_with("error: ")) << r.out;
  EXPECT_NE(r.out.find("code: 10032\r\n"), std::string::npos) << r.out;
}

TEST_F(tool_frame_sandbox, unexpected_failure_ends_with_a_report_and_a_failure_status) {
  std::ofstream(config_) << "[login]\nname=demo\npass=demo\nserv=Sandbox\n";
  // The parent folders do not exist, so login succeeds and the failure comes only when the image
  // is written.
  const std::string graph = dir_.path + "/no/such/folder/graph.png";
  const tool_result r =
      run({"server.get_traffic_graph", "'srv_id'=>'4711';'graph_mode'=>'0';'graph_language'=>'en';",
           options() + "'output_file'=>'" + graph + "';"});
  EXPECT_NE(r.exit_status, 0);
  // The lines written before the failure stay; the report follows them.
  EXPECT_TRUE(r.out.starts_with("\r\nConnection successful!\r\n")) << r.out;
  const std::size_t report = r.out.find("error: tarncli stopped on an unexpected failure\r\n");
  ASSERT_NE(report, std::string::npos) << r.out;
  // The search starts at the report, so a path printed earlier would not count.
  EXPECT_NE(r.out.find(graph, report), std::string::npos) << r.out;
}

// A settings file over the size limit is named as such, in both forms, and nothing is fetched or
// sent; one of exactly the limit is read as usual.
TEST_F(tool_frame_sandbox, settings_file_over_the_size_limit_is_named) {
  const std::string login = "[login]\nname=demo\npass=demo\nserv=Sandbox\n";
  const std::string too_large = "error: settings file " + config_ + " is larger than 1 MiB";
  struct size_case {
    const char* what;
    std::size_t size;
    std::string json_option;
    std::string expected;
    bool sent;
  };
  const size_case cases[] = {
      {"one byte over, text", 1024 * 1024 + 1, "", too_large + "\r\n", false},
      {"one byte over, JSON", 1024 * 1024 + 1, "'output'=>'json';",
       "{\"error\":{\"message\":\"settings file " + config_ + " is larger than 1 MiB\"}}\n", false},
      {"exactly the limit", 1024 * 1024, "", "\r\nConnection successful!\r\n", true},
  };
  for (const size_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Pads with one line starting with a semicolon. The 3 stands for "; " and the final newline:
    // with a login of 41 bytes, the exact limit of 1048576 takes 1048532 filler characters.
    std::ofstream(config_) << login << "; " << std::string(c.size - login.size() - 3, 'x') << "\n";
    ASSERT_EQ(fs::file_size(config_), c.size);
    // One sandbox serves all cases, so the check below must see only this run's calls.
    sandbox_.clear_calls();
    const tool_result r = run({"server.list_servers", "", options() + c.json_option});
    // A successful run goes on to print more after the greeting, so only its start is compared; a
    // refusal must match in full.
    if (c.sent)
      EXPECT_TRUE(r.out.starts_with(c.expected)) << r.out;
    else
      EXPECT_EQ(r.out, c.expected);
    EXPECT_EQ(sandbox_.calls().empty(), !c.sent);
  }
}

}  // namespace
