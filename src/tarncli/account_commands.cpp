/*
 * Holds the help texts of the account commands and carries the commands out. The login command
 * checks the data with the API first and touches the settings file only after that check has
 * passed; logout loads the file, takes the password out and saves it again. Both get their file
 * from the options through chosen_settings, whereas accounts goes through the per-user folder and
 * only reads. Values that come from the user are checked or passed through one_line before they
 * appear in an error line or in the line that confirms a login.
 */
#include "tarncli/account_commands.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "common/ini_file.h"
#include "common/stored_login.h"
#include "common/text.h"
#include "common/user_paths.h"
#include "tarncli/dispatch.h"
#include "tarncli/params.h"
#include "tarncli/password_input.h"
#include "tarncli/run_options.h"
#include "tarncli/run_output.h"
#include "tarncli/tool_output.h"

namespace fs = std::filesystem;

namespace {

// A new command needs a row here, with the array size raised, and also a branch in
// run_account_command, which treats any name it does not test for as "accounts".
constexpr std::array<account_command, 3> account_commands = {{
    {"login", "serv name", "checks login data and stores them for later commands",
     "login \"'serv' => 'SERVER'; 'name' => 'NAME';\" [\"OPTIONS\"]",
     "Reads the password from standard input (\"Password: \" on standard error, without\n"
     "echo, when it is a terminal), checks the login data as check_auth does and on\n"
     "success stores server, name and password in the account's settings file\n"
     "(folders 0700, file 0600): the password in the desktop keyring where one runs,\n"
     "else sealed in the file. Nothing is stored when the check fails.\n"
     "\n"
     "Parameter keys:\n"
     "  serv  (required)\n"
     "      the API server: Livesystem, Sandbox or Devel\n"
     "  name  (required)\n"
     "      the customer's login name\n"
     "\n"
     "Options:\n"
     "  'account' => 'NAME';      the account to create or update (default: default)\n"
     "  'config_file' => 'PATH';  store into this settings file instead\n"
     "  'debug' => '1';           a trace of every step on standard error\n"
     "\n"
     "Text output (lines with CR LF ends):\n"
     "  the lines of check_auth, then \"Login stored for NAME on SERVER (password in\n"
     "  the desktop keyring).\" or \"... (password sealed in the settings file).\"\n",
     "login \"'serv' => 'Sandbox'; 'name' => 'demo';\" \"'account' => 'demo';\""},
    {"logout", "", "removes the stored password of an account", "logout \"\" [\"OPTIONS\"]",
     "Removes the stored password of the chosen account (its desktop keyring item and\n"
     "a sealed value in its settings file) and keeps the rest of the settings; says\n"
     "what it removed.\n"
     "\n"
     "Parameter keys:\n"
     "  none (pass \"\" as the parameter string)\n"
     "\n"
     "Options:\n"
     "  'account' => 'NAME';      the account (default: default)\n"
     "  'config_file' => 'PATH';  this settings file instead\n",
     "logout \"\" \"'account' => 'agency';\""},
    {"accounts", "", "lists the stored accounts", "accounts",
     "Lists the accounts of the per-user folder with server and login name (never a\n"
     "password); * marks the one a command uses when no option names one.\n"
     "\n"
     "Parameter keys:\n"
     "  none\n",
     "accounts"},
}};
// Exit status for a call that was written correctly but could not be carried out; wrong calls give
// usage_error_status instead.
constexpr int failure_status = 1;

// A value echoed in a line must not carry a line break or another control character.
bool printable(std::string_view text) {
  return std::none_of(text.begin(), text.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// The settings file the options choose, or a usage error (written; empty path then).
std::string chosen_settings(const std::string& option_text, int& status) {
  run_options options = read_run_options(option_text);
  if (!options.account_error.empty()) {
    write_line(options.account_error);
    status = usage_error_status;
    return {};
  }
  return options.settings_path;
}

// Creates the missing folders of a settings file private to the user. The per-user folder is
// made private also when it is there already; other folders that exist are left as they are.
void make_settings_folders(const fs::path& file) {
  std::error_code ec;
  // Made absolute first, because a bare file name such as "my.ini" has an empty parent path.
  const fs::path folder = fs::absolute(file, ec).parent_path();
  const fs::path own = settings_folder();
  if (folder == own || folder == own / "accounts") {
    // The per-user folder comes first: make_private_folder gives 0700 to the folder it is asked
    // for, but creates missing parents with the default mode.
    make_private_folder(own);
    make_private_folder(folder);
  } else if (!fs::exists(folder, ec)) {
    make_private_folder(folder);
  }
}

// Loads a settings file that may be missing; false (with the line written) when one is there but
// cannot be read: it is not replaced by a file holding only the new keys.
bool load_existing(const std::string& path, ini_file& settings) {
  std::error_code ec;
  // A missing file is a success that leaves `settings` as it was, so a first login starts from an
  // empty set. symlink_status does not follow links, so a dangling link counts as present.
  if (!fs::exists(fs::symlink_status(path, ec))) return true;
  if (settings.load(path)) return true;
  write_line("error: the settings file \"" + one_line(path) + "\" cannot be read");
  return false;
}

// The password of a login, held in one buffer that is wiped when it goes.
struct password_buffer {
  std::string text;
  password_buffer() = default;
  // Without copies the password stays with one owner, and the destructor wipes it on each early
  // return of run_login.
  password_buffer(const password_buffer&) = delete;
  password_buffer& operator=(const password_buffer&) = delete;
  ~password_buffer() { wipe(text); }
};

// The steps run from cheap to lasting: options and parameters are checked before anyone is asked
// for a password, the API check comes before the settings are loaded, and the file is saved last.
int run_login(const std::string& param_text, const std::string& option_text, int input_fd,
              const command_actions& actions, api_link& link) {
  int status = 0;
  const std::string path = chosen_settings(option_text, status);
  if (status != 0) return status;
  const std::string server = param_value("serv", param_text);
  const std::string name = param_value("name", param_text);
  if (server.empty() || name.empty()) {
    write_line("error: login needs 'serv' and 'name' in the parameter string");
    return usage_error_status;
  }
  // Both values are repeated in the closing line, where a line break could fake a further line of
  // output.
  if (!printable(server) || !printable(name)) {
    write_line("error: 'serv' and 'name' cannot hold line breaks or other control characters");
    return usage_error_status;
  }
  password_buffer password;
  // The presence of the key decides, not its value, so a "pass" key with an empty value still
  // suppresses the prompt.
  if (has_param("pass", param_text))
    password.text = param_value("pass", param_text);
  else
    prompt_password_line(input_fd, password.text);

  api_client client;
  // The client only borrows the connection, so `link` has to outlive it; it does, being the
  // caller's.
  client.connection = &link.connection;
  if (!actions.check_auth(server, name, password.text, client)) return failure_status;

  ini_file settings;
  // Loading the old content first keeps the file's other settings when it is saved again below.
  if (!load_existing(path, settings)) return failure_status;
  const stored_login_result stored = store_login(settings, server, name, password.text);
  // The folders must exist before save writes into them. When the password found no place, the
  // save is skipped, so no login without its password reaches the file.
  make_settings_folders(path);
  if (stored.place == password_place::not_stored || !settings.save(path)) {
    write_line("error: the login could not be stored in \"" + one_line(path) + "\"");
    return failure_status;
  }
  write_line("Login stored for " + name + " on " + server + " (" +
             std::string(password_place_words(stored.place)) + ").");
  return 0;
}

int run_logout(const std::string& option_text) {
  int status = 0;
  const std::string path = chosen_settings(option_text, status);
  if (status != 0) return status;
  std::error_code ec;
  ini_file settings;
  // Unlike login, logout has nothing to do without a file, so a missing one is a failure here.
  if (!fs::is_regular_file(path, ec) || !settings.load(path)) {
    write_line("config \"" + one_line(path) + "\" not found");
    return failure_status;
  }
  const std::string said = remove_stored_password(settings);
  if (!settings.save(path)) {
    write_line("error: the settings file \"" + one_line(path) + "\" could not be written");
    return failure_status;
  }
  // The removal is reported only once the file has been written. trim_space takes off any line end
  // around the text before write_line gets it.
  write_line(trim_space(said));
  return 0;
}

int run_accounts(const std::string& option_text) {
  const std::vector<std::string> names = stored_accounts();
  if (names.empty()) {
    write_line("No accounts stored in " + one_line(settings_folder().string()) +
               "; store one with tarncli login.");
    return 0;
  }
  // The account a command uses when its options name none is marked.
  const std::string chosen = chosen_account(option_text);
  std::size_t width = 0;
  // Pads the names into a column. With "default" (7) and "demo" (4) the width is 7, so they get 2
  // and 5 blanks and the logins line up. As width is the largest size, the subtraction below
  // cannot wrap around.
  for (const std::string& n : names) width = std::max(width, n.size());
  for (const std::string& n : names) {
    ini_file settings;
    settings.load(account_settings_path(n).string());
    const std::string server = settings.get("login", "serv");
    const std::string name = settings.get("login", "name");
    std::string line = (n == chosen ? "* " : "  ") + n + std::string(width - n.size() + 2, ' ');
    // A file with only one of the two values still counts as a login and is shown with the other
    // left blank.
    if (name.empty() && server.empty()) {
      line += "(no login stored)";
    } else {
      line.append(name).append(" on ").append(server);
      // The order matters: the keyring is asked before an empty "pass" is taken to mean that no
      // password is stored. A value that starts with "fk1:" is reported as sealed, any other as
      // clear text. The value itself is not printed.
      if (password_in_keyring(settings))
        line += ", password in the desktop keyring";
      else if (settings.view("login", "pass").empty())
        line += ", no password stored";
      else if (settings.view("login", "pass").starts_with("fk1:"))
        line += ", password sealed in the settings file";
      else
        line += ", password in the clear in the settings file";
    }
    write_line(line);
  }
  return 0;
}

}  // namespace

// The span points into the constant table, so it stays valid for the whole run.
std::span<const account_command> account_command_list() { return account_commands; }

// The match is exact, including case. The pointer leads into the constant table and must not be
// freed.
const account_command* find_account_command(std::string_view name) {
  const auto* found = std::find_if(account_commands.begin(), account_commands.end(),
                                   [name](const account_command& c) { return c.name == name; });
  return found == account_commands.end() ? nullptr : found;
}

bool is_account_command(std::string_view name) {
  return std::any_of(account_commands.begin(), account_commands.end(),
                     [name](const account_command& c) { return c.name == name; });
}

// Expects a name that is_account_command accepts, since anything but "login" and "logout" runs the
// listing. Only login uses the parameters, the input descriptor, the actions and the link.
int run_account_command(std::string_view command, const std::string& param_text,
                        const std::string& option_text, int input_fd,
                        const command_actions& actions, api_link& link) {
  if (command == "login") return run_login(param_text, option_text, input_fd, actions, link);
  if (command == "logout") return run_logout(option_text);
  return run_accounts(option_text);
}
