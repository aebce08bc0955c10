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

// Runs the tarncli program in a temporary folder and checks its exit status, standard output and
// standard error. Two tests go through fixed command lines; the others take the help text apart
// and compare it with the command table, so a command added to the table is checked without a new
// row here. Output is split into lines at LF only, which leaves a CR at the end of a CRLF line.
// Empty output gives no lines at all, so callers check for that before they read the first one.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Googletest builds a new fixture object for each test, so each test gets its own folder from the
// initializer of dir, and TearDown removes it with whatever the test wrote there.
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
  // The third row adds parameters after --help, among them a config_file that names a missing
  // file. The usage text is still expected, so these parameters must not be acted on first.
  const row cases[] = {
      {{"--help"}, "Usage: tarncli COMMAND [PARAMETERS [OPTIONS]]"},
      {{"-h"}, "Usage: tarncli COMMAND [PARAMETERS [OPTIONS]]"},
      {{"--help", "'srv_id' => '1';", "'config_file' => 'missing.ini';"},
       "Usage: tarncli COMMAND [PARAMETERS [OPTIONS]]"},
      {{"--version"}, "tarncli 0.6.3_20121026"},
  };
  for (const row& c : cases) {
    // The program path goes first as argv[0]; the arguments of the row follow it.
    std::vector<std::string> argv{tarncli_path()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const tool_result r = run_program(argv, {}, {}, dir);
    EXPECT_EQ(r.exit_status, 0) << c.args[0];
    const std::vector<std::string> lines = lines_of(r.out);
    // Stops before lines[0] is read from an empty list.
    ASSERT_FALSE(lines.empty()) << c.args[0];
    EXPECT_EQ(lines[0], c.first_line) << c.args[0];
    EXPECT_EQ(r.out.find('\r'), std::string::npos) << c.args[0] << ": text for a terminal, LF ends";
  }
}

// What a person meets first at the shell: usage, typing errors and requests for help. Standard
// output keeps the lines tarnwick has always read; the usage errors are told on standard error.
TEST_F(info_options, usage_errors_and_help_requests) {
  // The expected line depends on the temporary folder, so it is built at run time.
  const std::string not_found = no_settings_line(dir);
  // The closing CRLF is also what makes the check below compare the whole output instead of its
  // first line.
  const std::string syntax = "syntax is \"<command>\" \"'<param1>' => '<value1>'; ...\"\r\n";
  struct row {
    const char* what;
    std::vector<std::string> args;
    bool settings;    // a config.ini in the folder
    std::string out;  // standard output, exactly; "Usage" and "help" rows: its first line
    std::string err;  // the first line of standard error, exactly
    int status;
  };
  // Without settings a usage error leaves the not_found line on standard output, with settings the
  // syntax line; requests for help need no settings. Suggestions come nearest first:
  // "ipv6addr_get_reverze" is one letter from get_reverse, two from set_reverse, and three from
  // ipaddr_get_reverse, which also lacks "v6". A line break in a command name is shown as \x0a, so
  // the message stays on one line. --version counts only as the first argument: after an empty one
  // it ends with status 2.
  const row cases[] = {
      {"no arguments", {}, false, not_found, "Usage: tarncli COMMAND [PARAMETERS [OPTIONS]]", 2},
      {"no arguments, settings present",
       {},
       true,
       syntax,
       "Usage: tarncli COMMAND [PARAMETERS [OPTIONS]]",
       2},
      {"help", {"help"}, false, "Usage: tarncli COMMAND [PARAMETERS [OPTIONS]]", "", 0},
      {"help --help",
       {"help", "--help"},
       false,
       "Usage: tarncli COMMAND [PARAMETERS [OPTIONS]]",
       "",
       0},
      {"an option that is none", {"--foo"}, false, not_found, "error: unknown command '--foo'", 2},
      {"a near miss",
       {"server.list_server"},
       true,
       syntax,
       "error: unknown command 'server.list_server'; did you mean 'server.list_servers'?",
       2},
      {"a near miss without settings",
       {"server.list_server"},
       false,
       not_found,
       "error: unknown command 'server.list_server'; did you mean 'server.list_servers'?",
       2},
      {"several near misses, nearest first",
       {"server.ipv6addr_get_reverze"},
       true,
       syntax,
       "error: unknown command 'server.ipv6addr_get_reverze'; did you mean "
       "'server.ipv6addr_get_reverse', 'server.ipv6addr_set_reverse' or "
       "'server.ipaddr_get_reverse'?",
       2},
      {"one letter missing",
       {"server.ipv6addr_set_mai"},
       true,
       syntax,
       "error: unknown command 'server.ipv6addr_set_mai'; did you mean "
       "'server.ipv6addr_set_main'?",
       2},
      {"wrong case is a near miss",
       {"SERVER.RESET"},
       true,
       syntax,
       "error: unknown command 'SERVER.RESET'",
       2},
      {"nothing close", {"frobnicate"}, true, syntax, "error: unknown command 'frobnicate'", 2},
      {"a line break cannot forge a line",
       {"x\nerror: forged"},
       true,
       syntax,
       "error: unknown command 'x\\x0aerror: forged'",
       2},
      {"help of a command",
       {"help", "server.get_details"},
       false,
       "server.get_details - Shows one server's details: addresses, hardware, operating system "
       "and its initial password.",
       "",
       0},
      {"--help after a command",
       {"server.get_details", "--help"},
       false,
       "server.get_details - Shows one server's details: addresses, hardware, operating system "
       "and its initial password.",
       "",
       0},
      {"help of an unknown command",
       {"help", "server.list_server"},
       false,
       "",
       "error: unknown command 'server.list_server'; did you mean 'server.list_servers'?",
       2},
      {"--help after an unknown command",
       {"serv.reset", "--help"},
       false,
       "",
       "error: unknown command 'serv.reset'; did you mean 'server.reset'?",
       2},
      {"other spellings of help are commands",
       {"--HELP"},
       false,
       not_found,
       "error: unknown command '--HELP'",
       2},
      {"help of an account command",
       {"help", "login"},
       false,
       "login - checks login data and stores them for later commands",
       "",
       0},
      {"--help after an account command",
       {"accounts", "--help"},
       false,
       "accounts - lists the stored accounts",
       "",
       0},
      {"a near miss of an account command",
       {"help", "acounts"},
       false,
       "",
       "error: unknown command 'acounts'; did you mean 'accounts'?",
       2},
      {"--version in second place", {"", "--version"}, false, not_found, "", 2},
      {"graph without output_file",
       {"server.get_traffic_graph", "'srv_id' => '1';"},
       true,
       "",
       "error: server.get_traffic_graph needs the option 'output_file' (the file the image is "
       "written to)",
       2},
  };
  for (const row& c : cases) {
    // The rows share one folder, so the file left by an earlier row has to go first. Removing a
    // file that does not exist is no error here.
    std::filesystem::remove(std::filesystem::path(dir) / "config.ini");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the program starts. A bare section head is enough for these rows.
    if (c.settings) std::ofstream(std::filesystem::path(dir) / "config.ini") << "[login]\n";
    std::vector<std::string> argv{tarncli_path()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const tool_result r = run_program(argv, {}, own_settings_environment(dir), dir);
    EXPECT_EQ(r.exit_status, c.status) << c.what;
    // An expected text that ends in CRLF, or is empty, must match the whole output; otherwise only
    // the first line is compared. A new row that gives just a first line must therefore leave out
    // the line end. at(0) throws if nothing was written, where an index would read past the end.
    if (c.out.ends_with("\r\n") || c.out.empty())
      EXPECT_EQ(r.out, c.out) << c.what;
    else
      EXPECT_EQ(lines_of(r.out).at(0), c.out) << c.what;
    // Only the first line of standard error is compared, and an expected empty string fits both no
    // output and a blank first line.
    const std::vector<std::string> err = lines_of(r.err);
    EXPECT_EQ(err.empty() ? std::string() : err[0], c.err) << c.what;
  }
}

// Every command has its help, made from its row: what it does, each key with its meaning, the
// options, one example call that names the command with every key that has an example value, and
// for the API commands the shape of the JSON document. Both ways of asking give the same text.
TEST_F(info_options, help_of_every_command) {
  for (const command_entry& entry : command_table()) {
    const std::string name(entry.name);
    const tool_result asked =
        run_program({tarncli_path(), "help", name}, {}, own_settings_environment(dir), dir);
    const tool_result after =
        run_program({tarncli_path(), name, "--help"}, {}, own_settings_environment(dir), dir);
    EXPECT_EQ(asked.exit_status, 0) << name;
    // Comparing the two texts here lets the checks below look at one of them and hold for both.
    EXPECT_EQ(asked.out, after.out) << name;
    EXPECT_EQ(asked.err, "") << name;
    const std::vector<std::string> lines = lines_of(asked.out);
    ASSERT_FALSE(lines.empty()) << name;
    EXPECT_EQ(lines[0], name + " - " + std::string(entry.summary));
    // Matches complete lines, so indentation and the spacing before "(required)" count as well. It
    // refers to the lines of the current command and is used only within this round of the loop.
    const auto has = [&lines](const std::string& want) {
      return std::find(lines.begin(), lines.end(), want) != lines.end();
    };
    for (const std::string_view key : entry.keys) {
      const key_help* help = find_key_help(key);
      // A key without an entry would give a null pointer, which the next lines read through.
      // ASSERT leaves the whole test, so the commands after this one are then not checked.
      ASSERT_NE(help, nullptr) << name << ": " << key << " has no meaning in the key table";
      EXPECT_TRUE(has("  " + std::string(key) + (help->required ? "  (required)" : "  (optional)")))
          << name << ": " << key;
      EXPECT_TRUE(has("      " + std::string(help->meaning))) << name << ": " << key;
      // The values line is asked for only where the key table lists values.
      if (!help->values.empty()) {
        EXPECT_TRUE(has("      values: " + std::string(help->values))) << name << ": " << key;
      }
    }
    const auto example = std::find(lines.begin(), lines.end(), "Example:");
    ASSERT_NE(example, lines.end()) << name;
    // The call is expected on the line after "Example:", so that line must exist before example[1]
    // is read.
    ASSERT_NE(example + 1, lines.end()) << name;
    // The space and quote after the name make sure the whole name matched and that a parameter
    // argument follows, as in tarncli server.get_details "...
    EXPECT_NE(example[1].find("tarncli " + name + " \""), std::string::npos) << example[1];
    EXPECT_EQ(example[1].find("'pass'"), std::string::npos) << "no password in an example";
    // Equality checks both directions: the JSON heading must be there for an API command and must
    // be missing for another. The output_file check below works the same way for its single
    // command.
    EXPECT_EQ(has("JSON document ('output' => 'json';):"), is_api_command(entry)) << name;
    EXPECT_EQ(has("  'output_file' => 'PATH';  required: the file the image is written to"),
              name == "server.get_traffic_graph")
        << name;
  }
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
    // Starts after the name line and gathers its key lines until one has less indentation, such as
    // the next name. append(lines[at], 6) copies from the seventh character on, so "      a b" and
    // "      c" become "a b c", wherever the help wraps its lines.
    for (++at; at < lines.size() && lines[at].starts_with("      "); ++at)
      listed.append(listed.empty() ? "" : " ").append(lines[at], 6);
    // Joined with single spaces like the listed keys, so order counts too. A command without keys
    // gives an empty string on both sides.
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
  // The list holds literals, and each becomes a string to be compared with whole lines. The last
  // entry is one line written as two adjoining literals.
  for (const std::string want :
       {"  'output' => 'json';       API commands only: the answer as one JSON document",
        "  'output' => 'text';       the labelled text lines (the default)",
        "  tarncli server.list_servers \"\" \"'output'=>'json';\" | jq -r "
        "'.server_list_data[].srv_name'"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want;
}

}  // namespace
