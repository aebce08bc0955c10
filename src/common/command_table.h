#pragma once
// The commands of tarncli, numbered the same way in both programs (made from the one list of
// common/command_list.h). The command line carries the name; the values are taken from the
// parameter string under exactly the keys listed, in order.

#include <span>
#include <string_view>

#include "common/command_list.h"

struct command_entry {
  int number;
  std::string_view name;  // also the XML-RPC method name for the API commands (5 and later)
  std::span<const std::string_view> keys;
};

// All commands, in the order of their numbers.
[[nodiscard]] std::span<const command_entry> command_table();

// The entry whose name equals `name` exactly (case and blanks matter); nullptr when none does.
[[nodiscard]] const command_entry* find_command(std::string_view name);
// The entry with this number; nullptr when there is none.
[[nodiscard]] const command_entry* command_by_number(int number);

// The number of the command named `name` in the one list; a name that is not there does not
// compile.
[[nodiscard]] consteval int command_number_of(std::string_view name) {
#define TARN_NUMBER_OF(number, command_name, handler, ...) \
  if (name == command_name) return number;
  TARN_COMMANDS(TARN_NUMBER_OF)
#undef TARN_NUMBER_OF
  throw "no command of that name";
}

// The tool's own commands (1 to 4) and the first API command; every later number is an API
// command too.
namespace command_number {
inline constexpr int update_client = command_number_of("update_client");
inline constexpr int check_client_version = command_number_of("check_client_version");
inline constexpr int check_login = command_number_of("check_login");
inline constexpr int check_auth = command_number_of("check_auth");
inline constexpr int first_api_command = command_number_of("support.get_customer_ticket_data");
}  // namespace command_number

// The API commands by name, for callers that run them by number (tarnwick). The names follow the
// commands' own, dots written as underscores; the numbers come from the one list.
namespace command_number {
inline constexpr int support_get_customer_ticket_data =
    command_number_of("support.get_customer_ticket_data");
inline constexpr int support_create_ticket = command_number_of("support.create_ticket");
inline constexpr int support_get_possible_queues = command_number_of("support.get_possible_queues");
inline constexpr int server_list_servers = command_number_of("server.list_servers");
inline constexpr int domain_get_domain_orders = command_number_of("domain.get_domain_orders");
inline constexpr int server_get_details = command_number_of("server.get_details");
inline constexpr int server_get_server_status = command_number_of("server.get_server_status");
inline constexpr int server_ipv6addr_set_main = command_number_of("server.ipv6addr_set_main");
inline constexpr int server_ipv6addr_set_reverse = command_number_of("server.ipv6addr_set_reverse");
inline constexpr int server_ipv6addr_get_reverse = command_number_of("server.ipv6addr_get_reverse");
inline constexpr int server_get_traffic_graph = command_number_of("server.get_traffic_graph");
inline constexpr int server_ipaddr_get_reverse = command_number_of("server.ipaddr_get_reverse");
inline constexpr int server_reset = command_number_of("server.reset");
inline constexpr int server_rescue_activate = command_number_of("server.rescue_activate");
inline constexpr int server_get_possible_os_images =
    command_number_of("server.get_possible_os_images");
inline constexpr int server_autoreinstall = command_number_of("server.autoreinstall");
inline constexpr int domain_get_domain_order_details =
    command_number_of("domain.get_domain_order_details");
inline constexpr int domain_dns_create_record = command_number_of("domain.dns_create_record");
inline constexpr int domain_dns_delete_record = command_number_of("domain.dns_delete_record");
inline constexpr int domain_dns_update_record = command_number_of("domain.dns_update_record");
inline constexpr int domain_dns_get_active_records =
    command_number_of("domain.dns_get_active_records");
inline constexpr int domain_redirect_create_record =
    command_number_of("domain.redirect_create_record");
inline constexpr int domain_redirect_delete_record =
    command_number_of("domain.redirect_delete_record");
inline constexpr int domain_redirect_update_record =
    command_number_of("domain.redirect_update_record");
inline constexpr int domain_redirect_get_active_records =
    command_number_of("domain.redirect_get_active_records");
}  // namespace command_number
