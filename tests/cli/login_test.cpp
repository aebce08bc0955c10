// The login checks, the version gate before every API command and the verbose version check,
// run as the real tarncli against the sandbox.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "login_run.h"

namespace {

// The whole output of a successful check: an empty line, the message and another empty line, each
// ended by CR LF. Tests compare it for equality or as a prefix.
const std::string connected = crlf_lines({"", "Connection successful!", ""});
const std::string unable = crlf_lines({"", "error: Unable to connect to the server!", ""});
// A closed gate writes its reason and then the same block as a failed connection. Built from
// `unable`, so it has to be defined after it: these constants are initialized in the order they
// stand in.
const std::string outdated_gate =
    crlf_lines({"error: Current Version is outdated! Please update."}) + unable;
const std::string demo_login = "'serv'=>'Sandbox';'name'=>'demo';'pass'=>'demo';";

// The size test comes first because the subtraction is unsigned: a text shorter than the tail
// would wrap to a huge position and make compare() throw.
bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

using login_check = login_run;

TEST_F(login_check, succeeds_with_good_login_data) {
  tool_result r = tarncli("check_login", demo_login);
  EXPECT_EQ(r.out, connected);
  EXPECT_EQ(r.exit_status, 0);
  std::vector<sandbox_call> calls = sandbox->calls();
  // An ASSERT, not an EXPECT, so the test stops here instead of indexing an empty vector.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].method, "debug.get_api_version");
  const std::vector<std::pair<std::string, std::string>> sent = {{"login", "demo"},
                                                                 {"password", "demo"}};
  // Comparing the whole vectors pins the names, the values, their order and the absence of further
  // parameters.
  EXPECT_EQ(calls[0].params, sent);
}

TEST_F(login_check, check_auth_announces_the_client_after_the_login_data) {
  tool_result r = tarncli("check_auth", demo_login);
  EXPECT_EQ(r.out, connected);
  std::vector<sandbox_call> calls = sandbox->calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].method, "debug.check_auth");
  const std::vector<std::pair<std::string, std::string>> sent = {
      {"login", "demo"},
      {"password", "demo"},
      {"client_name", "Quellar_Tarnwick"},
      {"client_version", "0.6.3_20121026"}};
  EXPECT_EQ(calls[0].params, sent);
}

// Both checks have to report the API's fault in the same way and not add the connection error,
// which would suggest that the server was not reached.
TEST_F(login_check, wrong_password_writes_only_the_fault_lines) {
  for (const char* command : {"check_login", "check_auth"}) {
    tool_result r = tarncli(command, "'serv'=>'Sandbox';'name'=>'demo';'pass'=>'wrong';");
    EXPECT_EQ(r.out.rfind("error: ", 0), 0u) << command << ": " << r.out;
    // The code line's own CR LF is followed by two empty lines.
    EXPECT_TRUE(ends_with(r.out, "\r\ncode: 10033\r\n\r\n\r\n")) << command << ": " << r.out;
    EXPECT_EQ(r.out.find("Unable to connect"), std::string::npos) << command;
    EXPECT_EQ(r.out.find("Connection successful!"), std::string::npos) << command;
  }
}

TEST_F(login_check, password_comes_from_standard_input_only_without_a_pass_key) {
  struct stdin_case {
    const char* params;
    const char* stdin_text;
    const char* password_sent;
  };
  // The second case shows that the password is the first line without its CR LF; the third, that
  // empty input is still sent, as an empty password.
  const stdin_case cases[] = {
      {"'serv'=>'Sandbox';'name'=>'demo';", "demo\n", "demo"},
      {"'serv'=>'Sandbox';'name'=>'demo';", "demo\r\nsecond line\r\n", "demo"},
      {"'serv'=>'Sandbox';'name'=>'demo';", "", ""},
      // An empty pass pair is the password: standard input is not read.
      {"'serv'=>'Sandbox';'name'=>'demo';'pass'=>'';", "demo\n", ""},
  };
  for (const stdin_case& c : cases) {
    // The cases share one sandbox, so earlier calls have to go before the count of exactly one is
    // checked.
    sandbox->clear_calls();
    tool_result r = tarncli("check_login", c.params, c.stdin_text);
    std::vector<sandbox_call> calls = sandbox->calls();
    ASSERT_EQ(calls.size(), 1u) << c.params;
    ASSERT_EQ(calls[0].params.size(), 2u) << c.params;
    // Index 1 is the password, since the login name is sent first.
    EXPECT_EQ(calls[0].params[1].second, c.password_sent) << c.params;
    EXPECT_EQ(r.out == connected, std::string(c.password_sent) == "demo") << r.out;
  }
}

TEST_F(login_check, unreachable_server_or_unknown_name_gives_the_connection_error) {
  // Differs from demo_login in the small s of the server name alone, so names are matched by case.
  tool_result unknown = tarncli("check_login", "'serv'=>'sandbox';'name'=>'demo';'pass'=>'demo';");
  EXPECT_EQ(unknown.out, unable);
  use_endpoints({{"sandbox_host", "localhost:" + std::to_string(closed_port())}});
  tool_result down = tarncli("check_auth", demo_login);
  EXPECT_EQ(down.out, unable);
  // Covers both runs above: the unknown name also sent no call to the sandbox.
  EXPECT_TRUE(sandbox->calls().empty());
}

TEST_F(login_check, unreachable_version_file_closes_the_gate) {
  for (const char* sw : {"download_down", "version_404"}) {
    // Clears the switch of the previous round, so each fault is tested alone.
    sandbox->reset();
    sandbox->set_switch(sw, "1");
    // Good login data is needed here: without it server.list_servers would write the same error,
    // and the gate would not be what is tested.
    write_demo_config();
    EXPECT_EQ(tarncli("check_login", demo_login).out, unable) << sw;
    EXPECT_EQ(tarncli("check_auth", demo_login).out, unable) << sw;
    EXPECT_EQ(tarncli("server.list_servers", "").out, unable) << sw;
    EXPECT_EQ(tarncli("check_client_version", "").out, crlf_lines({"error: Connection failed!"}))
        << sw;
    EXPECT_TRUE(sandbox->calls().empty()) << sw;
  }
}

TEST_F(login_check, a_version_file_the_gate_cannot_trust_is_refused) {
  // Served over HTTPS by a certificate that the tool does not trust: no extra roots configured.
  use_endpoints({{"ca_file", ""}});
  EXPECT_EQ(tarncli("check_login", demo_login).out, unable);
  EXPECT_EQ(tarncli("check_client_version", "").out, crlf_lines({"error: Connection failed!"}));
  // Plain HTTP is never spoken, whatever the settings say.
  std::string base = "http://127.0.0.1:" + std::to_string(sandbox->control_port()) + "/";
  // use_endpoints starts from the sandbox's own settings each time, so ca_file is back and the
  // http address is the one change.
  use_endpoints({{"download_base", base}});
  EXPECT_EQ(tarncli("check_client_version", "").out, crlf_lines({"error: Connection failed!"}));
  EXPECT_TRUE(sandbox->calls().empty());
}

TEST_F(login_check, newer_version_stops_every_api_command_before_any_call) {
  sandbox->set_switch("version", "0.7_20130101");
  write_demo_config();
  EXPECT_EQ(tarncli("check_login", demo_login).out, outdated_gate);
  EXPECT_EQ(tarncli("check_auth", demo_login).out, outdated_gate);
  EXPECT_EQ(tarncli("server.list_servers", "").out, outdated_gate);
  EXPECT_EQ(tarncli("server.get_details", "'srv_id'=>'1';").out, outdated_gate);
  // One check after four commands is enough, because the calls are not cleared in between.
  EXPECT_TRUE(sandbox->calls().empty());
}

TEST_F(login_check, api_command_runs_only_after_a_successful_login) {
  write_demo_config();
  tool_result ok = tarncli("server.list_servers", "");
  // Only the prefix is fixed; the command's own output follows, and the next line requires that
  // there is some.
  EXPECT_EQ(ok.out.rfind(connected, 0), 0u) << ok.out;
  EXPECT_GT(ok.out.size(), connected.size());
  const std::vector<std::string> both = {"debug.get_api_version", "server.list_servers"};
  // The order matters: the login check has to reach the API before the command does.
  EXPECT_EQ(called_methods(), both);

  sandbox->clear_calls();
  write_demo_config("wrong");
  tool_result refused = tarncli("server.list_servers", "");
  EXPECT_TRUE(ends_with(refused.out, "\r\ncode: 10033\r\n\r\n\r\n")) << refused.out;
  EXPECT_EQ(refused.out.find("Connection successful!"), std::string::npos);
  // The login check was sent and refused, and the command did not follow it.
  EXPECT_EQ(called_methods(), std::vector<std::string>{"debug.get_api_version"});

  // No login data in the settings file: the login check fails, the command is not run.
  sandbox->clear_calls();
  write_config("");
  tool_result empty = tarncli("server.list_servers", "");
  EXPECT_EQ(empty.out, unable);
  EXPECT_TRUE(sandbox->calls().empty());
}

TEST_F(login_check, published_versions_compare_by_their_numbers_only) {
  struct version_case {
    const char* published;
    const char* verdict;  // nullptr: the file counts as not fetched
  };
  const version_case cases[] = {
      {"0.6.3_20121026", "No update needed."},
      {"0.6.3_20130101", "No update needed."},
      {"0.6.10_20130101", "Current Version is outdated!"},
      {"0.7_20130101", "Current Version is outdated!"},
      {"0.6.2_20130101", "No update needed."},
      {"1.0.0_20130101", "Current Version is outdated!"},
      {"0.6.3.1_20130101", "Current Version is outdated!"},
      {"1.0.0", "No update needed."},
      {"0.6.3_2013.01.01", "No update needed."},
      {"0.6.x_20130101", nullptr},
      {"1.2.3.4.5_20130101", nullptr},
      {"0..7_20130101", nullptr},
      {"", nullptr},
  };
  for (const version_case& c : cases) {
    sandbox->set_switch("version", c.published);
    // crlf_lines takes string views, so the temporary strings here have to outlive the call; they
    // do, since they last until the end of the full expression, and the result is a copy.
    const std::string expected =
        c.verdict ? crlf_lines({std::string("Current version : 0.6.3_20121026"),
                                std::string("Latest version  : ") + c.published, "", c.verdict})
                  : crlf_lines({"error: Connection failed!"});
    EXPECT_EQ(tarncli("check_client_version", "").out, expected) << c.published;
    // The null test has to come first, because a std::string must not be built from a null
    // pointer.
    const bool gate_open = c.verdict && std::string(c.verdict) == "No update needed.";
    // Ties the gate to the verbose check: no update needed lets the login through, outdated gives
    // the gate's message, and an unreadable version looks like a failed connection.
    EXPECT_EQ(tarncli("check_login", demo_login).out,
              gate_open ? connected : (c.verdict ? outdated_gate : unable))
        << c.published;
  }
}

}  // namespace
