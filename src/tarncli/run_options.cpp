#include "tarncli/run_options.h"

#include "common/command_table.h"
#include "tarncli/params.h"

run_options read_run_options(std::string_view option_text, std::string_view default_settings_path) {
  run_options options;
  options.settings_path = default_settings_path;
  if (option_text.empty()) return options;
  std::string config = param_value("config_file", option_text);
  if (!config.empty()) options.settings_path = std::move(config);
  options.output_path = param_value("output_file", option_text);
  return options;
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
