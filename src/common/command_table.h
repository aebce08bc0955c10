#pragma once
// The commands of tarncli, numbered the same way in both programs. The command line carries the
// name; the values are taken from the parameter string under exactly the keys listed, in order.

#include <span>
#include <string_view>

struct command_entry {
  int number;
  std::string_view name;  // also the XML-RPC method name for the API commands (5 to 29)
  std::span<const std::string_view> keys;
};

// All commands, in the order of their numbers (1 to 29).
[[nodiscard]] std::span<const command_entry> command_table();

// The entry whose name equals `name` exactly (case and blanks matter); nullptr when none does.
[[nodiscard]] const command_entry* find_command(std::string_view name);
// The entry with this number; nullptr when there is none.
[[nodiscard]] const command_entry* command_by_number(int number);

// The tool's own commands (1 to 4) and the first and last API command.
namespace command_number {
inline constexpr int update_client = 1;
inline constexpr int check_client_version = 2;
inline constexpr int check_login = 3;
inline constexpr int check_auth = 4;
inline constexpr int first_api_command = 5;
inline constexpr int last_api_command = 29;
inline constexpr int get_traffic_graph = 15;
}  // namespace command_number
