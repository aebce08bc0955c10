/*
 * Turns requests for help and the version into text. answer_help_request decides from the
 * arguments which text is wanted, hands over to one of the writers and gives the exit status, or
 * gives nothing when the arguments are no such request. The full help is fixed text before and
 * after a list built from the command table, while the help of one command is put together from
 * its table row and the key help. Help goes to the caller's stream, but an unknown command name is
 * reported through write_error_line. The functions keep no state between calls.
 */
#include "tarncli/usage.h"

#include <string>

#include "common/apitypes.h"
#include "tarncli/account_commands.h"
#include "tarncli/net/diagnostics.h"
#include "tarncli/run_output.h"

namespace {

// The widest line write_keys may produce, indent included. The fixed help texts are wrapped by
// hand and do not follow this value.
constexpr std::size_t text_width = 79;
constexpr std::string_view key_indent = "      ";

// The areas in the order the help lists them.
constexpr std::string_view areas[] = {"Servers", "Domain orders and DNS records",
                                      "Redirect records", "Support tickets", "Login and update"};

// The area of a command follows from its name: the part before the dot, redirects apart from the
// other domain commands; the tool's own commands have none.
std::string_view area_of(std::string_view name) {
  // The indexes refer to positions in areas, so reordering that list or inserting into it means
  // changing the numbers here too.
  if (name.starts_with("server.")) return areas[0];
  // Must come before the test for "domain.", which also matches these names and would put the
  // redirect commands under the domain orders.
  if (name.starts_with("domain.redirect_")) return areas[2];
  if (name.starts_with("domain.")) return areas[1];
  if (name.starts_with("support.")) return areas[3];
  // Catches whatever matched no prefix. A command with a new prefix lands under "Login and update"
  // until it gets a test of its own.
  return areas[4];
}

// The keys of one command below its name, wrapped at the text width.
void write_keys(std::ostream& out, const command_entry& entry) {
  // Collects keys until the next one would not fit. The indent is not part of it, so the width
  // test adds that separately.
  std::string line;
  for (const std::string_view key : entry.keys) {
    // The 1 stands for the blank before the key. With the indent of 6 and 60 characters collected,
    // a key of 12 gives 79 and still fits, while one of 13 gives 80 and starts a new line. The
    // test for an empty line keeps a key that is too long by itself from writing a blank line
    // first; it is written uncut.
    if (!line.empty() && key_indent.size() + line.size() + 1 + key.size() > text_width) {
      out << key_indent << line << '\n';
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += key;
  }
  // Writes the last, partly filled line, which the loop leaves behind. A command without keys
  // writes nothing.
  if (!line.empty()) out << key_indent << line << '\n';
}

// Ends with the heading of the command list, so write_usage has to write the list directly after
// it.
constexpr std::string_view synopsis =
    "Usage: tarncli COMMAND [PARAMETERS [OPTIONS]]\n"
    "       tarncli --session [OPTIONS]\n"
    "       tarncli help [COMMAND] | COMMAND --help\n"
    "       tarncli --help | -h | --version\n"
    "\n"
    "Runs one command against the provider's API and writes the answer as labelled\n"
    "text lines (CR LF line ends) to standard output. PARAMETERS and OPTIONS are\n"
    "strings of pairs 'key' => 'value'; (blanks around the arrow are optional), each\n"
    "passed as one argument. A value ends at the first apostrophe that is directly\n"
    "followed by a semicolon.\n"
    "\n"
    "Commands and their parameter keys (tarncli help COMMAND tells more):\n";

// Limits, times and paths are plain text here, not taken from the code that applies them, so a
// change there must be carried over by hand. Doubled backslashes and escaped quotes print as
// single ones. The jq example is split over two literals that join into one output line.
constexpr std::string_view details =
    "\n"
    "Options (third argument):\n"
    "  'config_file' => 'PATH';  the settings file (see Settings)\n"
    "  'account' => 'NAME';      the settings file of this account (see Accounts)\n"
    "  'output_file' => 'PATH';  where server.get_traffic_graph writes the image\n"
    "  'output' => 'json';       API commands only: the answer as one JSON document\n"
    "  'output' => 'text';       the labelled text lines (the default)\n"
    "  'debug' => '1';           a trace of every step on standard error (as\n"
    "                            TARNCLI_DEBUG=1 in the environment)\n"
    "\n"
    "JSON output: standard output is one JSON document and a line end. On success\n"
    "it is the API's answer converted (structs as objects in the answer's order,\n"
    "arrays, numbers, true/false, null, everything else as strings; no login\n"
    "lines), exit status 0. On failure it is {\"error\": {\"message\": ...}} with\n"
    "\"code\" added for an API fault, exit status 1. An 'output' value other than\n"
    "text or json, or json with a command that is not an API command, is a usage\n"
    "error: one line \"error: ...\", exit status 2, nothing sent.\n"
    "\n"
    "Settings: the settings file must exist for every command. Its section [login]\n"
    "holds name, pass and serv (Livesystem, Sandbox or Devel); every command but\n"
    "check_login and check_auth logs in with them. It is, in this order: the\n"
    "'config_file' option; the file of the account the 'account' option names;\n"
    "$TARNCLI_CONFIG; ./config.ini if it exists; the file of the account\n"
    "$TARNCLI_ACCOUNT names, else of the account default. Account files live in\n"
    "the per-user folder $XDG_CONFIG_HOME/tarnwick (else ~/.config/tarnwick), which\n"
    "tarnwick shares; the first run moves an older ~/Quellar/Tarnwick over once and\n"
    "says so on standard error. The password is kept in the desktop keyring (pass\n"
    "then holds the marker keyring:) where a Secret Service runs on the session\n"
    "bus, else sealed in the file (fk1:...) under the key file\n"
    "Quellar/Tarnwick/settings.key in $XDG_DATA_HOME (else ~/.local/share). A\n"
    "password the file says is in the keyring while the keyring cannot be reached\n"
    "or has lost it is an error (exit status 1, nothing sent).\n"
    "\n"
    "Accounts: NAME is 1 to 64 letters, digits, '-', '_' or '.'. The account\n"
    "default is config.ini in the per-user folder, every other one\n"
    "accounts/NAME.ini there.\n"
    "  login \"'serv' => 'S'; 'name' => 'N';\" [OPTIONS]\n"
    "      reads the password from standard input (\"Password: \" without echo on a\n"
    "      terminal), checks it as check_auth does and on success stores the login\n"
    "      in the settings file (folders 0700, file 0600); exit status 1 and\n"
    "      nothing stored when the check fails\n"
    "  logout \"\" [OPTIONS]\n"
    "      removes the stored password (keyring item and sealed value), keeps the\n"
    "      rest of the settings\n"
    "  accounts\n"
    "      lists the accounts with server and login name; * marks the one used\n"
    "      when no option names one\n"
    "\n"
    "Endpoint settings (the provider's addresses): the INI file named by\n"
    "TARNWICK_ENDPOINTS, else endpoints.ini beside the program, else built-in\n"
    "defaults.\n"
    "\n"
    "Password: check_login and check_auth read it from the first line of standard\n"
    "input when PARAMETERS has no 'pass' key. Never put a password on the command\n"
    "line.\n"
    "\n"
    "Examples:\n"
    "  tarncli login \"'serv' => 'Sandbox'; 'name' => 'demo';\"\n"
    "  tarncli server.get_details \"'srv_id' => '4711';\"\n"
    "  tarncli login \"'serv' => 'Livesystem'; 'name' => 'agency';\" \\\n"
    "          \"'account' => 'agency';\"\n"
    "  TARNCLI_ACCOUNT=agency tarncli server.list_servers \"\" \"\"\n"
    "  tarncli server.list_servers \"\" \"'output'=>'json';\" | jq -r "
    "'.server_list_data[].srv_name'\n"
    "\n"
    "Exit status: 0 when the command did what was asked; 1 for a handled failure\n"
    "(the output holds a line that begins with \"error: \": an API fault, a refused\n"
    "login, a server that cannot be reached or read, an outdated version, a\n"
    "settings file that is missing, an output file that cannot be written, a\n"
    "failed update); 2 for a usage error (an unknown command, a bad 'output' value,\n"
    "a missing 'output_file'), before anything is read, asked or sent; 3 when the\n"
    "tool stopped on an unexpected failure. Where a failure line hides its cause\n"
    "(\"Unable to connect to the server!\"), one line \"reason: ...\" on standard\n"
    "error names it. Scripts test the status:\n"
    "  if tarncli server.reset \"'srv_id' => '4711';\" \"\"; then echo done; fi\n"
    "\n"
    "Session: tarncli --session OPTIONS serves several commands in one process, for\n"
    "programs (tarnwick) that run many: one version check, one login check, up to\n"
    "four kept-alive connections. OPTIONS choose the settings file as for a single\n"
    "run (config_file, account, ...), which every request reads, and may set\n"
    "session_idle (seconds to wait for a request, 1 to 3600; 60 without it). Each\n"
    "request on standard input is a line \"run C P O\" (three decimal byte counts,\n"
    "LF) followed by exactly C + P + O bytes: the command name, the parameter string\n"
    "and the options string, as on the command line. Each answer on standard output\n"
    "is a line \"done S N\" (LF) followed by exactly N bytes: what a single run would\n"
    "write, S being its exit status; answers come in the order of the requests.\n"
    "Reads of the API written together (up to four) run at the same time; any other\n"
    "request waits for every earlier answer, and nothing runs beside it. A request's\n"
    "options may add output_file and output; one that names another settings file,\n"
    "check_login, login, update_client and check_auth without a 'pass' key are\n"
    "refused (S = 2, one \"error: \" line). A check_auth that passes serves as the\n"
    "login check of the commands after it. A malformed request (command name over\n"
    "64 bytes, parameter string over 1 MiB, options string over 64 KiB, input\n"
    "ending inside a request) ends the session with one \"done 2 N\" answer and\n"
    "exit status 2. The end of input or the idle time without a request end it\n"
    "with exit status 0; every 10 minutes the version check runs again, and an\n"
    "outdated tool ends it.\n";

}  // namespace

// The order of the groups comes from areas and the order within a group from the command table.
// The result points to the table's rows instead of copying them, so it is valid only as long as
// those rows are.
std::vector<command_group> command_groups() {
  std::vector<command_group> groups;
  for (const std::string_view area : areas) {
    command_group group{area, {}};
    for (const command_entry& entry : command_table())
      if (area_of(entry.name) == area) group.commands.push_back(&entry);
    // An area without commands is dropped, so the help shows no heading with nothing below it.
    if (!group.commands.empty()) groups.push_back(std::move(group));
  }
  return groups;
}

void write_command_help(std::ostream& out, const command_entry& entry) {
  // These two flags steer the text below: api adds the JSON form and the login line, graph marks
  // output_file as required.
  const bool api = is_api_command(entry);
  const bool graph = entry.number == command_number::server_get_traffic_graph;
  out << entry.name << " - " << entry.summary << '\n';
  out << (command_is_read(entry) ? "Reads only; changes nothing at the provider.\n"
                                 : "Changes something at the provider (or on this computer).\n");
  out << "\nUsage: tarncli " << entry.name << " \"";
  for (std::size_t i = 0; i < entry.keys.size(); ++i) {
    // The password is left out of the call pattern, so the help does not suggest typing it on the
    // command line. It is still listed among the parameter keys below.
    if (entry.keys[i] == "pass") continue;
    out << (i > 0 ? " " : "") << "'" << entry.keys[i] << "' => '...';";
  }
  // Closes the parameter string and adds the options string. It is in brackets, as optional,
  // except for the graph command, which needs output_file there. For a command with the keys a and
  // b the line ends in "'a' => '...'; 'b' => '...';" ["OPTIONS"].
  out << (graph ? "\" \"'output_file' => 'PATH'; ...\"\n" : "\" [\"OPTIONS\"]\n");
  out << "\nParameter keys:\n";
  if (entry.keys.empty()) out << "  none (pass \"\" as the parameter string)\n";
  for (const std::string_view key : entry.keys) {
    // The result may be null. Such a key is still listed, as optional, but without meaning or
    // values.
    const key_help* help = find_key_help(key);
    out << "  " << key << (help && help->required ? "  (required)" : "  (optional)") << '\n';
    if (!help) continue;
    out << "      " << help->meaning << '\n';
    if (!help->values.empty()) out << "      values: " << help->values << '\n';
    if (!help->sent_when_empty) out << "      sent only when not empty\n";
  }
  out << "\nOptions:\n";
  if (graph) out << "  'output_file' => 'PATH';  required: the file the image is written to\n";
  if (api) {
    out << "  'config_file' => 'PATH';  the settings file with the login (default: ./config.ini)\n"
        << "  'output' => 'json';       the answer as one JSON document ('text': labelled lines)\n";
  } else {
    out << "  'config_file' => 'PATH';  must name an existing file (default: ./config.ini)\n"
        << "  'output' => 'text';       the only form this command writes\n";
  }
  out << "  'debug' => '1';           a trace of every step on standard error\n";
  out << "\nExample:\n  ";
  // The example leaves out the pass key, and without it these two commands read the password from
  // standard input, so the example pipes it in.
  if (entry.number == command_number::check_login || entry.number == command_number::check_auth)
    out << "printf '%s\\n' \"$password\" | ";
  out << "tarncli " << entry.name << " \"";
  // Keys can be skipped below, so the first one written need not be the first of the row; the flag
  // puts blanks only between written pairs.
  bool first = true;
  for (const std::string_view key : entry.keys) {
    const key_help* help = find_key_help(key);
    // A key without a help row or without an example value is left out instead of being shown with
    // an empty value.
    if (key == "pass" || !help || help->example.empty()) continue;
    out << (first ? "" : " ") << "'" << key << "' => '" << help->example << "';";
    first = false;
  }
  // For a key k with the example value 1, the quoted part reads "'k' => '1';" "'config_file' =>
  // 'config.ini';". The graph command gets output_file as well, since its example would be
  // incomplete without it.
  out << "\" \"'config_file' => 'config.ini';" << (graph ? " 'output_file' => 'graph.png';" : "")
      << "\"\n";
  out << "\nText output (lines with CR LF ends):\n  "
      << (api ? "\"Connection successful!\" after the login check, then " : "") << entry.layout
      << "\n";
  // The condition covers the whole chained statement up to its semicolon. The exit status line
  // after it is written for other commands too.
  if (api)
    out << "  A failure: \"error: \" and the reason (an API fault adds \"code: \").\n"
        << "\nJSON document ('output' => 'json';):\n  " << entry.answer << '\n'
        << "  A failure: {\"error\": {\"message\": ..., \"code\": ...}}\n";
  out << "\nExit status: 0 done, 1 a failure (an \"error: \" line), 2 a usage error.\n";
  out.flush();
}

// Prints the row's texts as they stand. If details ends with a line end, the one before "Example:"
// makes a blank line; otherwise the heading merely starts a new line.
void write_account_command_help(std::ostream& out, const account_command& command) {
  out << command.name << " - " << command.summary << '\n'
      << "\nUsage: tarncli " << command.usage << '\n'
      << '\n'
      << command.details << "\nExample:\n  tarncli " << command.example << '\n'
      << "\nExit status: 0 done, 1 a failure (an \"error: \" line), 2 a usage error.\n";
  out.flush();
}

void write_unknown_command(std::string_view typed) {
  std::string line = "error: unknown command '" + shown_name(typed) + "'";
  // The names of the account commands are in a list of their own, so they are passed along to be
  // suggested as well.
  std::vector<std::string_view> account_names;
  for (const account_command& command : account_command_list())
    account_names.push_back(command.name);
  const std::vector<std::string_view> near = closest_command_names(typed, account_names);
  for (std::size_t i = 0; i < near.size(); ++i) {
    // With three names a, b and c this gives "; did you mean 'a', 'b' or 'c'". Testing for the
    // first name before the last keeps a single suggestion from starting with " or ".
    line += i == 0 ? "; did you mean '" : (i + 1 == near.size() ? " or '" : ", '");
    line.append(near[i]).append("'");
  }
  if (!near.empty()) line += '?';
  write_error_line(line);
}

std::optional<int> answer_help_request(const std::vector<std::string>& args, std::ostream& out) {
  // Gives empty text beyond the end of args, so a missing argument and an empty one are treated
  // alike and the tests below need no length checks.
  const auto arg = [&args](std::size_t i) -> std::string_view {
    return i < args.size() ? std::string_view(args[i]) : std::string_view{};
  };
  if (arg(0) == "--version") {
    write_version(out);
    return 0;
  }
  const bool usage = arg(0) == "--help" || arg(0) == "-h";
  // A command named "help" in the command table would take precedence over the help word.
  const bool help_word = arg(0) == "help" && !find_command("help");
  // Further arguments after --help or -h are ignored. The help word leads here when nothing, an
  // empty argument, --help or -h follows it.
  if (usage || (help_word && (arg(1).empty() || arg(1) == "--help" || arg(1) == "-h"))) {
    write_usage(out);
    return 0;
  }
  // With "help X" the name is X, with "X --help" it is X too, and otherwise it is empty. Here
  // --help counts only as the second argument, and -h in that place is not taken as a request.
  const std::string_view name = help_word ? arg(1) : arg(1) == "--help" ? arg(0) : "";
  // Leaves ordinary commands, an empty argument list and an empty command name followed by --help
  // to the caller, with nothing written.
  if (name.empty() && !help_word) return std::nullopt;
  // The command table is searched before the account commands, so a name in both would show the
  // table's help.
  const command_entry* entry = find_command(name);
  if (entry) {
    write_command_help(out, *entry);
    return 0;
  }
  if (const account_command* command = find_account_command(name)) {
    write_account_command_help(out, *command);
    return 0;
  }
  write_unknown_command(name);
  return usage_error_status;
}

// The order matters: synopsis ends by announcing the list, and details starts with the blank line
// that separates it from the last command.
void write_usage(std::ostream& out) {
  out << synopsis;
  for (const command_group& group : command_groups()) {
    out << "\n  " << group.area << ":\n";
    for (const command_entry* entry : group.commands) {
      out << "    " << entry->name << '\n';
      write_keys(out, *entry);
    }
  }
  out << details;
  out.flush();
}

// Prints the same constant that the version check compares with the published version.
void write_version(std::ostream& out) {
  out << "tarncli " << apitypes::client_version << '\n';
  out.flush();
}
