#pragma once
// The options string of a run: 'config_file', 'account', 'output_file' and 'output', pairs of the
// same form as the parameter string. A session that serves several commands reads each request's
// options with the same functions.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarncli/run_output.h"

struct command_entry;

struct run_options {
  std::string settings_path;  // config_file, or the one found (see below)
  // The files looked at, in order, when the settings file was looked for (no config_file);
  // settings_path is the last one.
  std::vector<std::string> looked_at;
  std::string account_error;               // an account name that cannot be used: the error line
  std::string output_path;                 // output_file, for server.get_traffic_graph
  output_form output = output_form::text;  // output
};

// config_file and output_file of `option_text`. The settings file is, in this order: the
// config_file option; the settings file of the account named by the 'account' option;
// `default_settings_path` when it is not empty (a session's settings file); $TARNCLI_CONFIG;
// config.ini in the current folder if it is there; the settings file of the account named by
// $TARNCLI_ACCOUNT, else of the account "default", in the per-user folder. `output` stays text
// (read_output_option reads it).
[[nodiscard]] run_options read_run_options(std::string_view option_text,
                                           std::string_view default_settings_path = {});

// The account named by the 'account' option of `option_text`, else by $TARNCLI_ACCOUNT, else
// "default" (the name is not checked).
[[nodiscard]] std::string chosen_account(std::string_view option_text);

// The line of a settings file that was not found: it names the file, and the others looked at.
[[nodiscard]] std::string settings_not_found_line(const run_options& options);

// The form the pair 'output' => '...'; asks for: text when the key is missing, text or json as
// named; nothing for any other value (also an empty or malformed pair), which is a usage error.
[[nodiscard]] std::optional<output_form> read_output_option(std::string_view option_text);

// The usage error of an options string for the command `entry` (null when the command is not
// known): the line to write, or empty text when the options can be used. Refused: an output value
// other than text or json, and json for a command that is not an API command.
[[nodiscard]] std::string output_usage_error(std::string_view option_text,
                                             const command_entry* entry);
