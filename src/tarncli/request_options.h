#pragma once
// The options string of one command (the third argument, or a session request's options), read
// in one place: the single run and the session read it alike.

#include <string>
#include <string_view>

struct request_options {
  std::string settings_path;  // config_file
  std::string output_path;    // output_file, written by server.get_traffic_graph
};

// The options of `option_text`; an empty or missing config_file gives `default_settings_path`
// (a session's settings file; config.ini for a single run).
[[nodiscard]] request_options read_request_options(
    std::string_view option_text, std::string_view default_settings_path = "config.ini");
