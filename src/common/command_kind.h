#pragma once
// Whether a command only reads at the provider or changes something there. A read may be sent
// once more when a reused connection ended before any byte of its answer came; a change is never
// sent twice.

#include <string_view>

// True for the commands that change nothing at the provider: every get and list command
// (server.get_details, server.list_servers, server.ipv6addr_get_reverse, ...) and the login and
// version checks. Every other command, known or not, counts as a change.
[[nodiscard]] constexpr bool command_is_read(std::string_view command_name) {
  const std::size_t dot = command_name.find('.');
  const std::string_view action =
      dot == std::string_view::npos ? command_name : command_name.substr(dot + 1);
  if (action.starts_with("get_") || action.starts_with("list_") ||
      action.find("_get_") != std::string_view::npos)
    return true;
  return command_name == "check_login" || command_name == "check_auth" ||
         command_name == "check_client_version" || command_name == "debug.get_api_version" ||
         command_name == "debug.check_auth";
}
