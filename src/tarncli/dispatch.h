#pragma once
// One run of tarncli: reads the three arguments, finds the settings file, and hands the command
// to the login check and its handler. Everything goes to tool_out() as CR LF lines.

#include <functional>
#include <string>
#include <vector>

#include "tarncli/api_link.h"
#include "tarncli/commands/command_call.h"
#include "tarncli/commands/handlers.h"
#include "tarncli/update/client_update.h"
#include "tarncli/update/login_check.h"
#include "tarncli/update/version_check.h"

class api_client;

// What the run calls for each command. The defaults are the tool's real operations; tests give
// their own to watch what the dispatch hands over.
struct command_actions {
  std::function<bool()> update_client = ::update_client;
  std::function<client_version(bool quiet)> check_client_version = ::check_client_version;
  std::function<bool(const std::string&, const std::string&, const std::string&, api_client&)>
      check_login = ::check_login;
  std::function<bool(const std::string&, const std::string&, const std::string&, api_client&)>
      check_auth = ::check_auth;
  std::function<bool(int, const std::vector<std::string>&, const std::string&, api_client&)>
      run_api_command = ::run_api_command;
};

// The functions of the tool's own commands in the command list: each runs its operation of the
// call's actions with the command values.
bool run_update_client(const command_call& call);
bool run_check_client_version(const command_call& call);
bool run_check_login(const command_call& call);
bool run_check_auth(const command_call& call);

// The first line of the report of an unexpected failure; the second names its kind and message.
inline constexpr std::string_view unexpected_failure_line =
    "error: tarncli stopped on an unexpected failure";
// Apart from 0 (done), 1 (a handled failure) and 2 (a usage error).
inline constexpr int unexpected_failure_status = 3;

// Runs one command. `args` are the program's arguments without the program name (missing ones read
// as empty, further ones are ignored); the file descriptor `input_fd` (standard input) is read for
// the password of check_login and check_auth when the parameter string has no pass key: its first
// line, at most 4096 bytes (a longer one is an unexpected failure), nothing after it. Gives the
// exit status. Text form: 0 when the command did what was asked, handled_failure_status when the
// output holds a failure ("error: " lines, the settings file not found), unexpected_failure_status
// after writing the report of an unexpected failure. JSON form ('output' => 'json'; in the
// options): 0 with the answer's document, json_failure_status with an error document. Both:
// usage_error_status for an unknown command, an options string that cannot be used, or
// server.get_traffic_graph without output_file (nothing is read, fetched or sent then; the
// unknown command and the missing option are named on standard error).
[[nodiscard]] int run_command_line(const std::vector<std::string>& args, int input_fd,
                                   const command_actions& actions = {});
// The same on `link`, which a session keeps from command to command: its connection carries the
// command's calls, and a login check that passed for the same login data is not run again. An
// options string without config_file reads `default_settings_path` (the session's). With
// `connection`, the calls go over it instead of the link's (a session's read that runs beside
// others); the login stays the link's.
[[nodiscard]] int run_command_line(const std::vector<std::string>& args, int input_fd,
                                   const command_actions& actions, api_link& link,
                                   std::string_view default_settings_path,
                                   api_connection* connection = nullptr);

// Writes the two lines that report an unexpected failure.
void write_failure_report(std::string_view kind, std::string_view message);
