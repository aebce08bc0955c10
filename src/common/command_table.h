#pragma once
// The commands of tarncli, numbered the same way in both programs (made from the one list of
// common/command_list.h). The command line carries the name; the values are taken from the
// parameter string under exactly the keys listed, in order.

#include <span>
#include <string_view>

#include "common/command_list.h"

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

// The number of the command named `name` in the one list; 0 when there is none.
[[nodiscard]] consteval int command_number_of(std::string_view name) {
#define TARN_NUMBER_OF(number, command_name, handler, ...) \
  if (name == command_name) return number;
  TARN_COMMANDS(TARN_NUMBER_OF)
#undef TARN_NUMBER_OF
  return 0;
}

// The tool's own commands (1 to 4) and the first and last API command.
namespace command_number {
inline constexpr int update_client = command_number_of("update_client");
inline constexpr int check_client_version = command_number_of("check_client_version");
inline constexpr int check_login = command_number_of("check_login");
inline constexpr int check_auth = command_number_of("check_auth");
inline constexpr int first_api_command = command_number_of("support.get_customer_ticket_data");
inline constexpr int last_api_command = command_number_of("domain.redirect_get_active_records");
inline constexpr int get_traffic_graph = command_number_of("server.get_traffic_graph");
}  // namespace command_number
