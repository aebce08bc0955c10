// tarncli --help, -h and --version: answered before the settings file is looked for, exit status 0;
// nothing else about the command line changes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/command_table.h"
#include "support/run_tool.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class info_options : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove_all(dir); }
  // A folder without config.ini: any command other than the info options ends at the settings
  // check.
  std::string dir = make_temp_folder("tarncli-help");
};

TEST_F(info_options, answered_without_settings_file) {
  struct row {
    std::vector<std::string> args;
    std::string first_line;
  };
  const row cases[] = {
      {{"--help"}, "Usage: tarncli COMMAND [PARAMETERS [OPTIONS]]"},
      {{"-h"}, "Usage: tarncli COMMAND [PARAMETERS [OPTIONS]]"},
      {{"--help", "'srv_id' => '1';", "'config_file' => 'missing.ini';"},
       "Usage: tarncli COMMAND [PARAMETERS [OPTIONS]]"},
      {{"--version"}, "tarncli 0.6.3_20121026"},
  };
  for (const row& c : cases) {
    std::vector<std::string> argv{tarncli_path()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const tool_result r = run_program(argv, {}, {}, dir);
    EXPECT_EQ(r.exit_status, 0) << c.args[0];
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_FALSE(lines.empty()) << c.args[0];
    EXPECT_EQ(lines[0], c.first_line) << c.args[0];
    EXPECT_EQ(r.out.find('\r'), std::string::npos) << c.args[0] << ": text for a terminal, LF ends";
  }
}

// Only argument 1 is looked at, and only these exact spellings; everything else is a command as
// before and meets the settings check first.
TEST_F(info_options, other_spellings_and_positions_are_not_options) {
  const std::vector<std::vector<std::string>> cases = {
      {"--HELP"},       {"-help"}, {"--help "}, {"-v"}, {"server.get_details", "--help"},
      {"", "--version"}};
  for (const std::vector<std::string>& args : cases) {
    std::vector<std::string> argv{tarncli_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    const tool_result r = run_program(argv, {}, own_settings_environment(dir), dir);
    EXPECT_EQ(r.out, no_settings_line(dir)) << args[0];
    EXPECT_EQ(r.exit_status, 0);
  }
  // With a settings file present an unknown first argument still gives the usage line.
  std::ofstream(std::filesystem::path(dir) / "config.ini") << "[login]\n";
  const tool_result r = run_program({tarncli_path(), "--HELP"}, {}, {}, dir);
  EXPECT_EQ(r.out, "syntax is \"<command>\" \"'<param1>' => '<value1>'; ...\"\r\n");
}

// The help lists every command of the table under its area, each followed by its parameter keys,
// and shows how a session is started.
TEST_F(info_options, help_lists_every_command_with_its_keys) {
  const std::vector<std::string> lines =
      lines_of(run_program({tarncli_path(), "--help"}, {}, {}, dir).out);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "       tarncli --session [OPTIONS]"),
            lines.end());
  for (const command_entry& entry : command_table()) {
    const std::string name_line = "    " + std::string(entry.name);
    std::size_t at = 0;
    while (at < lines.size() && lines[at] != name_line) ++at;
    ASSERT_LT(at, lines.size()) << entry.name << " missing";
    std::string listed;
    for (++at; at < lines.size() && lines[at].starts_with("      "); ++at)
      listed.append(listed.empty() ? "" : " ").append(lines[at], 6);
    std::string expected;
    for (std::string_view key : entry.keys)
      expected.append(expected.empty() ? "" : " ").append(key);
    EXPECT_EQ(listed, expected) << entry.name;
  }
}

// The help shows the JSON form: the option with both values and the scripting example.
TEST_F(info_options, help_shows_the_json_form) {
  const std::vector<std::string> lines =
      lines_of(run_program({tarncli_path(), "--help"}, {}, {}, dir).out);
  for (const std::string want :
       {"  'output' => 'json';       API commands only: the answer as one JSON document",
        "  'output' => 'text';       the labelled text lines (the default)",
        "  tarncli server.list_servers \"\" \"'output'=>'json';\" | jq -r "
        "'.server_list_data[].srv_name'"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want;
}

}  // namespace
