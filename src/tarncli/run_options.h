#pragma once
// The options string of a run: 'config_file', 'output_file' and 'output', pairs of the same form
// as the parameter string. A session that serves several commands reads each request's options
// with the same functions.

#include <optional>
#include <string>
#include <string_view>

#include "tarncli/run_output.h"

struct command_entry;

struct run_options {
  std::string settings_path;               // config_file
  std::string output_path;                 // output_file, for server.get_traffic_graph
  output_form output = output_form::text;  // output
};

// config_file and output_file of `option_text`; an empty or missing config_file gives
// `default_settings_path` (a session's settings file; config.ini for a single run). `output`
// stays text (read_output_option reads it).
[[nodiscard]] run_options read_run_options(std::string_view option_text,
                                           std::string_view default_settings_path = "config.ini");

// The form the pair 'output' => '...'; asks for: text when the key is missing, text or json as
// named; nothing for any other value (also an empty or malformed pair), which is a usage error.
[[nodiscard]] std::optional<output_form> read_output_option(std::string_view option_text);

// The usage error of an options string for the command `entry` (null when the command is not
// known): the line to write, or empty text when the options can be used. Refused: an output value
// other than text or json, and json for a command that is not an API command.
[[nodiscard]] std::string output_usage_error(std::string_view option_text,
                                             const command_entry* entry);
