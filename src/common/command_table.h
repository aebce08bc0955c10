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

// The API commands by name, for callers that run them by number (tarnwick). The numbers are
// those of command_table(); the names follow the commands' own, dots written as underscores.
namespace command_number {
inline constexpr int support_get_customer_ticket_data = 5;
inline constexpr int support_create_ticket = 6;
inline constexpr int support_get_possible_queues = 7;
inline constexpr int server_list_servers = 8;
inline constexpr int domain_get_domain_orders = 9;
inline constexpr int server_get_details = 10;
inline constexpr int server_get_server_status = 11;
inline constexpr int server_ipv6addr_set_main = 12;
inline constexpr int server_ipv6addr_set_reverse = 13;
inline constexpr int server_ipv6addr_get_reverse = 14;
inline constexpr int server_get_traffic_graph = 15;
inline constexpr int server_ipaddr_get_reverse = 16;
inline constexpr int server_reset = 17;
inline constexpr int server_rescue_activate = 18;
inline constexpr int server_get_possible_os_images = 19;
inline constexpr int server_autoreinstall = 20;
inline constexpr int domain_get_domain_order_details = 21;
inline constexpr int domain_dns_create_record = 22;
inline constexpr int domain_dns_delete_record = 23;
inline constexpr int domain_dns_update_record = 24;
inline constexpr int domain_dns_get_active_records = 25;
inline constexpr int domain_redirect_create_record = 26;
inline constexpr int domain_redirect_delete_record = 27;
inline constexpr int domain_redirect_update_record = 28;
inline constexpr int domain_redirect_get_active_records = 29;
}  // namespace command_number
