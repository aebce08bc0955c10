// The options that choose the output form, and the error documents of the JSON form.

#include <gtest/gtest.h>

#include <sstream>

#include "common/command_table.h"
#include "tarncli/commands/api_call.h"
#include "tarncli/run_options.h"
#include "tarncli/run_output.h"
#include "tarncli/tool_output.h"

namespace {

TEST(run_options, output_option_and_its_usage_errors) {
  // One API command and one of the tool's own, because the JSON form is accepted for the first
  // kind only.
  const command_entry* api = find_command("server.list_servers");
  const command_entry* own = find_command("check_login");
  // The form and the error are separate results. For check_login with 'json' the form still reads
  // as json while the error refuses it, so a caller needs both. A bad value gives no form and is
  // reported ahead of the command's kind, as 'xml' with check_login shows. Values are
  // case-sensitive, and an entry without its closing semicolon is an error, not a silent fall back
  // to text. A null entry stands for an unknown command.
  const struct {
    const char* options;
    const command_entry* entry;
    std::optional<output_form> form;
    const char* error;
  } cases[] = {
      {"", api, output_form::text, ""},
      {"'config_file'=>'c.ini';", api, output_form::text, ""},
      {"'output'=>'json';", api, output_form::json, ""},
      {"'output' => 'json'; 'config_file' => 'c.ini';", api, output_form::json, ""},
      {"'output'=>'text';", api, output_form::text, ""},
      {"'output'=>'text';", own, output_form::text, ""},
      // 'output_file' is another key: it does not name the output form.
      {"'output_file'=>'json';", api, output_form::text, ""},
      {"'output'=>'JSON';", api, std::nullopt, "error: the option 'output' takes 'text' or 'json'"},
      {"'output'=>'';", api, std::nullopt, "error: the option 'output' takes 'text' or 'json'"},
      {"'output'=>'json'", api, std::nullopt, "error: the option 'output' takes 'text' or 'json'"},
      {"'output'=>'xml';", own, std::nullopt, "error: the option 'output' takes 'text' or 'json'"},
      {"'output'=>'json';", own, output_form::json,
       "error: 'output' => 'json' needs an API command; check_login writes text only"},
      {"'output'=>'json';", find_command("update_client"), output_form::json,
       "error: 'output' => 'json' needs an API command; update_client writes text only"},
      {"'output'=>'json';", nullptr, output_form::json,
       "error: 'output' => 'json' needs an API command; this one is not known"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_output_option(c.options), c.form) << c.options;
    // An empty string means that there is no usage error.
    EXPECT_EQ(output_usage_error(c.options, c.entry), c.error) << c.options;
  }
  // The second argument comes back as the settings path, since these options name no
  // 'config_file'. 'output_file' and 'output' stand side by side without being mixed up.
  const run_options options =
      read_run_options("'output_file'=>'g.png'; 'output'=>'json';", "session.ini");
  EXPECT_EQ(options.settings_path, "session.ini");
  EXPECT_EQ(options.output_path, "g.png");
}

// The message of an error document is what the text form writes after "error: " on the first
// error line, or the first line itself when it has none.
TEST(run_output, failure_messages_come_from_the_first_error_line) {
  // In "first, error: second, error: third" the plain line is passed over and the third is
  // ignored, giving "second". Blank lines are skipped, and both CR LF and a bare LF end a line.
  const std::pair<std::string, std::string> cases[] = {
      {"\r\nerror: Unable to connect to the server!\r\n", "Unable to connect to the server!"},
      {"error: Current Version is outdated! Please update.",
       "Current Version is outdated! Please update."},
      {"config \"/x/config.ini\" not found", "config \"/x/config.ini\" not found"},
      {"\r\nfirst\r\nerror: second\nerror: third", "second"},
      {"\r\n\r\nonly line\r\n", "only line"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(failure_message(text), message) << text;
}

TEST(run_output, json_form_writes_the_first_failure_once_with_its_code) {
  // Collects the tool's output. The redirection outlives a single run, so it has to be undone
  // before this local stream is destroyed.
  std::ostringstream out;
  set_tool_out(&out);
  // A code becomes a JSON number only if its type is int or i4 and its text is a number once
  // blanks are trimmed: " 12 " gives 12, while "4a" stays a quoted string and keeps the document
  // valid. An empty code leaves the member out.
  const struct {
    const char* what;
    api_fault fault;
    std::string document;
  } cases[] = {
      {"int code",
       {"Bad \"login\"", "4", "int"},
       R"({"error":{"message":"Bad \"login\"","code":4}})"},
      {"i4 code with blanks", {"x", " 12 ", "i4"}, R"({"error":{"message":"x","code":12}})"},
      {"string code", {"x", "4", "string"}, R"({"error":{"message":"x","code":"4"}})"},
      {"int code that is no number",
       {"x", "4a", "int"},
       R"({"error":{"message":"x","code":"4a"}})"},
      {"no code", {"x", "", ""}, R"({"error":{"message":"x"}})"},
  };
  for (const auto& c : cases) {
    out.str({});
    begin_run_output(output_form::json);
    // The fault comes first, so its message wins over the connection failure reported next. The
    // text line after them must not reach the output in this form.
    report_fault(c.fault);
    report_failure("\r\nerror: Unable to connect to the server!\r\n");
    write_text_form_line("\r\nConnection successful!\r\n");
    EXPECT_EQ(out.str(), "") << c.what << ": nothing before the run ends";
    EXPECT_EQ(finish_run_output(), json_failure_status) << c.what;
    EXPECT_EQ(out.str(), c.document + "\n") << c.what;
  }

  // The text form writes every line as it comes and ends with 1 after a failure, 0 without one.
  out.str({});
  // Starting a run drops the failure left by the JSON runs above; otherwise this one could not end
  // with 0.
  begin_run_output(output_form::text);
  write_text_form_line("status: 100");
  EXPECT_EQ(finish_run_output(), 0);
  out.str({});
  begin_run_output(output_form::text);
  // Unlike the JSON form, the text form keeps both reports, in the order they came.
  report_fault({"Bad", "4", "int"});
  report_failure("\r\nerror: Unable to connect to the server!\r\n");
  EXPECT_EQ(finish_run_output(), 1);
  EXPECT_EQ(out.str(),
            "error: Bad\r\ncode: 4\r\n\r\n\r\n\r\nerror: Unable to connect to the server!\r\n\r\n");

  // A JSON run that neither answered nor failed still ends with one document and a failure.
  out.str({});
  // The "Bad" fault of the text run before must not turn up here.
  begin_run_output(output_form::json);
  EXPECT_EQ(finish_run_output(), json_failure_status);
  EXPECT_EQ(out.str(), "{\"error\":{\"message\":\"The command gave no answer.\"}}\n");
  // Later tests in this process share the output target and the form, so both are put back.
  set_tool_out(nullptr);
  begin_run_output(output_form::text);
}

}  // namespace
