#include "tarncli/usage.h"

#include <string>

#include "common/apitypes.h"

namespace {

constexpr std::size_t text_width = 79;
constexpr std::string_view key_indent = "      ";

// The area of a command is the part of its name before the dot; the tool's own commands have none.
std::string_view area_of(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view prefix =
      dot == std::string_view::npos ? std::string_view{} : name.substr(0, dot);
  if (prefix.empty()) return "Client version and login";
  if (prefix == "support") return "Support tickets";
  if (prefix == "server") return "Servers";
  if (prefix == "domain") return "Domain orders, DNS and redirect records";
  return prefix;
}

// The keys of one command below its name, wrapped at the text width.
void write_keys(std::ostream& out, const command_entry& entry) {
  std::string line;
  for (const std::string_view key : entry.keys) {
    if (!line.empty() && key_indent.size() + line.size() + 1 + key.size() > text_width) {
      out << key_indent << line << '\n';
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += key;
  }
  if (!line.empty()) out << key_indent << line << '\n';
}

constexpr std::string_view synopsis =
    "Usage: tarncli COMMAND [PARAMETERS [OPTIONS]]\n"
    "       tarncli --session [OPTIONS]\n"
    "       tarncli --help | -h | --version\n"
    "\n"
    "Runs one command against the provider's API and writes the answer as labelled\n"
    "text lines (CR LF line ends) to standard output. PARAMETERS and OPTIONS are\n"
    "strings of pairs 'key' => 'value'; (blanks around the arrow are optional), each\n"
    "passed as one argument. A value ends at the first apostrophe that is directly\n"
    "followed by a semicolon.\n"
    "\n"
    "Commands and their parameter keys:\n";

constexpr std::string_view details =
    "\n"
    "Options (third argument):\n"
    "  'config_file' => 'PATH';  the settings file (see Settings)\n"
    "  'account' => 'NAME';      the settings file of this account (see Accounts)\n"
    "  'output_file' => 'PATH';  where server.get_traffic_graph writes the image\n"
    "  'output' => 'json';       API commands only: the answer as one JSON document\n"
    "  'output' => 'text';       the labelled text lines (the default)\n"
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
    "Text output: every handled case ends with exit status 0; a failure is a line\n"
    "that begins with \"error: \".\n"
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
    "check_login, check_auth, login and update_client are refused (S = 2, one\n"
    "\"error: \" line). A malformed request (command name over 64 bytes, parameter\n"
    "string over 1 MiB, options string over 64 KiB, input ending inside a request)\n"
    "ends the session with one \"done 2 N\" answer and exit status 2. The end of\n"
    "input or the idle time without a request end it with exit status 0; every 10\n"
    "minutes the version check runs again, and an outdated tool ends it.\n";

}  // namespace

std::vector<command_group> command_groups() {
  std::vector<command_group> groups;
  for (const command_entry& entry : command_table()) {
    const std::string_view area = area_of(entry.name);
    auto group = groups.begin();
    while (group != groups.end() && group->area != area) ++group;
    if (group == groups.end()) group = groups.insert(groups.end(), command_group{area, {}});
    group->commands.push_back(&entry);
  }
  return groups;
}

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

void write_version(std::ostream& out) {
  out << "tarncli " << apitypes::client_version << '\n';
  out.flush();
}

bool answer_info_option(std::string_view first_argument, std::ostream& out) {
  if (first_argument == "--help" || first_argument == "-h") {
    write_usage(out);
    return true;
  }
  if (first_argument == "--version") {
    write_version(out);
    return true;
  }
  return false;
}
