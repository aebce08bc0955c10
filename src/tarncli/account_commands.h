#pragma once
// The account commands of tarncli, which look after the stored login data rather than call the
// API on their own:
//   login   "'serv' => 'S'; 'name' => 'N';" [OPTIONS]  checks the login data as tarnwick's login
//           does (check_auth, the password from standard input unless the parameter string has a
//           pass key) and on success stores them in the settings file, the password in the
//           desktop keyring or sealed. Exit status 0; 1 when the check fails or nothing could be
//           stored; 2 for a usage error.
//   logout  "" [OPTIONS]   removes the stored password (keyring item and sealed value).
//   accounts               lists the accounts with server and login name.
// OPTIONS choose the settings file as for every command (run_options.h).

#include <span>
#include <string>
#include <string_view>

struct command_actions;
class api_link;

struct account_command {
  std::string_view name;
  std::string_view keys;     // the parameter keys it takes, blank-separated (the password aside)
  std::string_view summary;  // what it does, one line (help, completion)
  std::string_view usage;    // how a call is written, after "tarncli "
  std::string_view details;  // the help's further lines, each ending in a line end
  std::string_view example;  // one example call, after "tarncli "
};
// The account commands, for the help and the completion.
[[nodiscard]] std::span<const account_command> account_command_list();

// Whether `name` is one of the account commands.
[[nodiscard]] bool is_account_command(std::string_view name);
// The account command named `name`; nullptr for any other name.
[[nodiscard]] const account_command* find_account_command(std::string_view name);

// Runs the account command `command`; gives the exit status.
[[nodiscard]] int run_account_command(std::string_view command, const std::string& param_text,
                                      const std::string& option_text, int input_fd,
                                      const command_actions& actions, api_link& link);
