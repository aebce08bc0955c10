// tarncli 'output' => 'json' when something fails, against the provider sandbox: each failure is
// one error document whose message is what the text form writes after "error: " on its first
// error line (an API fault adds its code), with exit status 1; usage errors end with status 2
// before anything is fetched or sent.

#include <gtest/gtest.h>

#include <functional>

#include "cli/json_check.h"
#include "login_run.h"
#include "tarncli/xmlrpc/json_text.h"

namespace {

class json_failures : public login_run {
 public:
  // The table's steps arrange the sandbox and the settings through these.
  using login_run::use_endpoints;
  using login_run::write_demo_config;

 protected:
  // Runs tarncli with the test's settings file (unless `config` names another) and `extra`
  // options.
  tool_result run(const std::string& command, const std::string& params, const std::string& extra,
                  const std::string& config = {}) {
    const std::string options =
        "'config_file'=>'" + (config.empty() ? config_path() : config) + "';" + extra;
    return run_program({tarncli_path(), command, params, options}, {},
                       {{"TARNWICK_ENDPOINTS", endpoints_path},
                        {"TEMP", temp},
                        {"XDG_DATA_HOME", dir + "/data"},
                        {"TARNWICK_SETUP_MARK", mark_path()}},
                       dir);
  }
};

// The message of the text form's output: after "error: " on its first error line, else its first
// line that is not empty (the settings-not-found line).
std::string text_form_message(const std::string& out) {
  std::string first;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find("\r\n", start);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    if (line.rfind("error: ", 0) == 0) return line.substr(7);
    if (first.empty()) first = line;
    start = end + 2;
  }
  return first;
}

std::string error_json(const std::string& message, const std::string& code) {
  std::string out = "{\"error\":{\"message\":";
  append_json_string(out, message);
  if (!code.empty()) out += ",\"code\":" + code;
  return out + "}}";
}

struct failure_case {
  std::string what;
  std::function<void(json_failures&)> arrange;
  std::string command;
  std::string params;
  std::string message;
  std::string code;          // JSON of the fault code; empty when the failure has none
  bool same_as_text = true;  // the text form writes the same message
  bool api_called = true;    // the failure comes after an API call
};

TEST_F(json_failures, each_failure_is_one_error_document_with_status_1) {
  const std::string fault_with_text_code =
      "<?xml version=\"1.0\"?><methodResponse><fault><value><struct><member><name>faultCode"
      "</name><value><string>E12</string></value></member><member><name>faultString</name><value>"
      "<string>Locked &amp; closed</string></value></member></struct></value></fault>"
      "</methodResponse>";
  const std::vector<failure_case> cases = {
      {"an API fault of the command", [](json_failures& t) { t.write_demo_config(); },
       "server.get_details", "'srv_id'=>'99';", "server not found", "1002"},
      {"an API fault of the login check", [](json_failures& t) { t.write_demo_config("wrong"); },
       "server.list_servers", "",
       "Authentication failed: Invalid user data, please check your data!", "10033"},
      {"a fault whose code is no int stays text",
       [&](json_failures& t) {
         t.write_demo_config();
         sandbox->set_canned("debug.get_api_version", fault_with_text_code);
       },
       "server.list_servers", "", "Locked & closed", "\"E12\""},
      {"the settings file is missing", [](json_failures&) {}, "server.list_servers", "", "", "",
       true, false},
      {"the tool is outdated",
       [](json_failures& t) {
         t.write_demo_config();
         sandbox->set_switch("version", "0.7_20130101");
       },
       "domain.get_domain_orders", "", "Current Version is outdated! Please update.", "", true,
       false},
      {"the version file cannot be fetched",
       [](json_failures& t) {
         t.write_demo_config();
         sandbox->set_switch("version_404", "1");
       },
       "support.get_possible_queues", "", "Unable to connect to the server!", "", true, false},
      {"the API server cannot be reached",
       [](json_failures& t) {
         t.write_demo_config();
         t.use_endpoints({{"sandbox_host", "localhost:" + std::to_string(closed_port())}});
       },
       "server.list_servers", "", "Unable to connect to the server!", "", true, false},
      {"the exchange breaks off half way",
       [](json_failures& t) {
         t.write_demo_config();
         sandbox->set_switch("close_halfway", "1");
       },
       "server.list_servers", "", "Unable to connect to the server!", ""},
      {"the answer is no XML-RPC response",
       [](json_failures& t) {
         t.write_demo_config();
         sandbox->set_canned("server.list_servers", "<html><body>Bad gateway</body></html>");
       },
       "server.list_servers", "", "The server's answer could not be read!", ""},
      // The text form shows what it could read of such an answer; a document is all or nothing.
      {"the answer does not close",
       [](json_failures& t) {
         t.write_demo_config();
         sandbox->set_canned("server.list_servers",
                             "<?xml version=\"1.0\"?><methodResponse><params><param><value><struct>"
                             "<member><name>status</name><value><string>100</string></value>"
                             "</member></params></methodResponse>");
       },
       "server.list_servers", "", "The server's answer could not be read!", "", false},
      // Numbers other programs could not read; the text form shows them as sent.
      {"an int beyond 32 bits in the answer",
       [](json_failures& t) {
         t.write_demo_config();
         sandbox->set_canned("server.list_servers",
                             "<?xml version=\"1.0\"?><methodResponse><params><param><value>"
                             "<struct><member><name>status</name><value><int>4294967396</int>"
                             "</value></member></struct></value></param></params>"
                             "</methodResponse>");
       },
       "server.list_servers", "", "The server's answer could not be read!", "", false},
      {"a fault whose int code is beyond 32 bits",
       [](json_failures& t) {
         t.write_demo_config();
         sandbox->set_canned("server.list_servers",
                             "<?xml version=\"1.0\"?><methodResponse><fault><value><struct>"
                             "<member><name>faultCode</name><value><int>99999999999</int></value>"
                             "</member><member><name>faultString</name><value><string>no"
                             "</string></value></member></struct></value></fault>"
                             "</methodResponse>");
       },
       "server.list_servers", "", "The server's answer could not be read!", "", false},
  };
  for (failure_case c : cases) {
    SCOPED_TRACE(c.what);
    sandbox->reset();
    endpoints_path = sandbox->endpoints_path();
    std::filesystem::remove(config_path());
    c.arrange(*this);
    if (c.message.empty()) c.message = "config \"" + config_path() + "\" not found";

    if (c.same_as_text) {
      const tool_result text = run(c.command, c.params, "");
      EXPECT_EQ(text.exit_status, 1);
      EXPECT_EQ(text_form_message(text.out), c.message) << text.out;
    }
    sandbox->clear_calls();
    const tool_result json = run(c.command, c.params, "'output'=>'json';");
    EXPECT_EQ(json.exit_status, 1);
    EXPECT_EQ(json.out, error_json(c.message, c.code) + "\n");
    EXPECT_TRUE(same_json(error_json(c.message, c.code), json.out));
    EXPECT_EQ(!sandbox->calls().empty(), c.api_called);
  }
}

// Usage errors: a clear line, status 2, nothing fetched or sent (the version file is not fetched
// either: with the download server down the line is the same).
TEST_F(json_failures, usage_errors_send_nothing) {
  write_demo_config();
  sandbox->set_switch("download_down", "1");
  const struct {
    std::string command;
    std::string options;
    std::string line;
  } cases[] = {
      {"server.list_servers", "'output'=>'xml';",
       "error: the option 'output' takes 'text' or 'json'"},
      {"server.list_servers", "'output'=>'Json';",
       "error: the option 'output' takes 'text' or 'json'"},
      {"check_login", "'output'=>'json';",
       "error: 'output' => 'json' needs an API command; check_login writes text only"},
      {"check_auth", "'output'=>'json';",
       "error: 'output' => 'json' needs an API command; check_auth writes text only"},
      {"check_client_version", "'output'=>'json';",
       "error: 'output' => 'json' needs an API command; check_client_version writes text only"},
      {"update_client", "'output'=>'json';",
       "error: 'output' => 'json' needs an API command; update_client writes text only"},
  };
  for (const auto& c : cases) {
    const tool_result r =
        run(c.command, "'serv'=>'Sandbox';'name'=>'demo';'pass'=>'demo';", c.options);
    EXPECT_EQ(r.exit_status, 2) << c.command << " " << c.options;
    EXPECT_EQ(r.out, c.line + "\r\n") << c.command << " " << c.options;
  }
  EXPECT_TRUE(sandbox->calls().empty());
}

// 'output' => 'text' is the text form as it always was, with the same exit statuses as JSON.
TEST_F(json_failures, text_is_the_default_form) {
  write_demo_config();
  const tool_result plain = run("server.get_details", "'srv_id'=>'4711';", "");
  const tool_result text = run("server.get_details", "'srv_id'=>'4711';", "'output'=>'text';");
  EXPECT_EQ(text.out, plain.out);
  EXPECT_EQ(text.exit_status, 0);
  EXPECT_EQ(run("server.get_details", "'srv_id'=>'99';", "'output'=>'text';").exit_status, 1);
}

}  // namespace
