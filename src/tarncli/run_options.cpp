#include "tarncli/run_options.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "common/command_table.h"
#include "common/user_paths.h"
#include "tarncli/params.h"
#include "tarncli/tool_output.h"

namespace {

std::string environment(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// The account's settings file in the per-user folder. The first run that looks there moves the
// folder of older versions over, and says so on standard error (standard output carries the
// command's lines).
std::string account_file(const std::string& account, run_options& options) {
  if (!valid_account_name(account)) {
    options.account_error = account_name_error();
    return {};
  }
  static const bool moved = [] {
    const std::string said = move_old_settings();
    if (!said.empty()) std::cerr << said << '\n' << std::flush;
    return true;
  }();
  static_cast<void>(moved);
  return account_settings_path(account).string();
}

}  // namespace

std::string chosen_account(std::string_view option_text) {
  if (has_param("account", option_text)) return param_value("account", option_text);
  std::string account = environment("TARNCLI_ACCOUNT");
  return account.empty() ? std::string(default_account) : account;
}

run_options read_run_options(std::string_view option_text, std::string_view default_settings_path) {
  run_options options;
  options.output_path = param_value("output_file", option_text);
  std::string config = param_value("config_file", option_text);
  if (!config.empty()) {
    options.settings_path = std::move(config);
    return options;
  }
  if (has_param("account", option_text)) {
    options.settings_path = account_file(param_value("account", option_text), options);
    return options;
  }
  if (!default_settings_path.empty()) {
    options.settings_path = default_settings_path;
    return options;
  }
  std::string from_environment = environment("TARNCLI_CONFIG");
  if (!from_environment.empty()) {
    options.settings_path = std::move(from_environment);
    return options;
  }
  options.looked_at.emplace_back("config.ini");
  std::error_code ec;
  if (std::filesystem::is_regular_file("config.ini", ec)) {
    options.settings_path = "config.ini";
    return options;
  }
  options.settings_path = account_file(chosen_account({}), options);
  if (!options.settings_path.empty()) options.looked_at.push_back(options.settings_path);
  return options;
}

std::string settings_not_found_line(const run_options& options) {
  // A path from the options or the environment may hold a line break: it stays on this line.
  std::string line = "config \"" + one_line(options.settings_path) + "\" not found";
  if (options.looked_at.size() > 1) {
    line += " (looked at";
    for (std::size_t i = 0; i < options.looked_at.size(); ++i)
      line.append(i ? ", \"" : " \"").append(one_line(options.looked_at[i])).append("\"");
    line += "; store a login with tarncli login)";
  }
  return line;
}

std::optional<output_form> read_output_option(std::string_view option_text) {
  if (!has_param("output", option_text)) return output_form::text;
  const std::string value = param_value("output", option_text);
  if (value == "text") return output_form::text;
  if (value == "json") return output_form::json;
  return std::nullopt;
}

std::string output_usage_error(std::string_view option_text, const command_entry* entry) {
  const std::optional<output_form> form = read_output_option(option_text);
  if (!form) return "error: the option 'output' takes 'text' or 'json'";
  if (*form != output_form::json) return {};
  // The command name is echoed only when it is one of the table's: a typed name could carry line
  // breaks.
  if (!entry) return "error: 'output' => 'json' needs an API command; this one is not known";
  if (entry->number < command_number::first_api_command)
    return "error: 'output' => 'json' needs an API command; " + std::string(entry->name) +
           " writes text only";
  return {};
}
