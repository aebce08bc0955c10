/*
 * Splits an options string into a settings path, which has a fallback, and an output path, which
 * has none.
 */
#include "tarncli/request_options.h"

#include "tarncli/params.h"

request_options read_request_options(std::string_view option_text,
                                     std::string_view default_settings_path) {
  request_options options;
  options.settings_path = default_settings_path;
  if (option_text.empty()) return options;
  std::string config = param_value("config_file", option_text);
  // 'config_file' => ''; yields empty text, so the default stays.
  if (!config.empty()) options.settings_path = std::move(config);
  options.output_path = param_value("output_file", option_text);
  return options;
}
