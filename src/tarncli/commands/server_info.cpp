// Handlers of the read-only server commands: the server list, one server's details, its live
// status and the reverse entries of its IPv4 and IPv6 addresses.

#include <optional>

#include "tarncli/commands/api_call.h"
#include "tarncli/commands/command_handlers.h"
#include "tarncli/commands/output_layout.h"
#include "tarncli/tool_output.h"

bool server_list_servers(const command_call& call) {
  std::optional<member> root = call_api(call);
  if (!root) return false;
  write_status_line(*root);
  write_line("server list");
  write_line(long_rule());
  for (const member& entry : keyed_list(*root, "server_list_data")) {
    write_line("order id: ", entry.name(), LF);
    write_line("  description   : ", entry.value_of("order_desc"));
    write_line("  server id     : ", entry.value_of("srv_id"));
    write_line("  server main ip: ", entry.value_of("srv_main_ip"));
    write_line("  server name   : ", entry.value_of("srv_name"));
    write_line("  status        : ", entry.value_of("status"));
    write_line(LF + short_rule());
  }
  return true;
}

bool server_get_details(const command_call& call) {
  const std::string& srv_id = call.value("srv_id");
  std::optional<member> root = call_api(call);
  if (!root) return false;
  const member& details = root->child_of("server_details");
  write_status_line(*root);
  write_line("details of server ", srv_id);
  write_line(long_rule());
  write_line("order number    : ", details.value_of("order_no"));
  write_line("description     : ", details.value_of("order_desc"));
  write_line("server id       : ", details.value_of("srv_id"));
  write_line("server main ip  : ", details.value_of("srv_main_ip"));
  write_line("server name     : ", details.value_of("srv_name"));
  write_line("netmask         : ", details.value_of("srv_netmask"));
  write_line("broadcast addr. : ", details.value_of("srv_broadcast"));
  write_line("gateway         : ", details.value_of("srv_gateway"));
  write_line("status          : ", details.value_of("srv_status"));
  // The server's initial administrator password, for its owner only: it goes to standard output
  // (the caller that asked for it) and nowhere else.
  write_line("default password: ", details.value_of("srv_default_pw"));
  write_line("MAC address     : ", details.value_of("srv_mac"));
  write_line("MAC (device 2)  : ", details.value_of("srv_mac2"));
  write_line("processor       : ", details.value_of("srv_cpu"));
  write_line("number of cores : ", details.value_of("srv_cpu_cores"));
  write_line("clock rate (MHz): ", details.value_of("srv_cpu_mhz"));
  write_line("64bit support   : ", details.value_of("srv_64bit_support"));
  write_line("RAM type        : ", details.value_of("srv_ram_type"));
  write_line("RAM size        : ", details.value_of("srv_ram_size"));
  write_line("HDD type        : ", details.value_of("srv_hdd_type"));
  write_line("HDD size        : ", details.value_of("srv_hdd_size"));
  write_line("HDD count       : ", details.value_of("srv_hdd_count"));
  write_line("HW raid support : ", details.value_of("srv_has_hwraid"));
  write_line("HW raid level   : ", details.value_of("srv_hwraid_level"));
  write_line("OS ID           : ", details.value_of("srv_os_id"));
  write_line("OS name         : ", details.value_of("srv_os_name"));
  write_line("OS 64bit support: ", details.value_of("srv_os_is_64bit"));
  write_line("ipv6 gateway    : ", details.value_of("srv_main_ipv6_gateway"));
  write_line("server main ipv6: ", details.value_of("srv_main_ipv6"));
  write_line(LF);
  return true;
}

bool server_get_server_status(const command_call& call) {
  std::optional<member> root = call_api(call);
  if (!root) return false;
  const member& load = root->child_of("server_load");
  const member& connected = root->child_of("server_connected");
  const member& on = root->child_of("server_on");
  write_status_line(*root);
  write_line("server load");
  write_line("  message: ", load.value_of("message"));
  write_line("  code: ", load.value_of("code"), LF);
  write_line("server connected");
  write_line("  message: ", connected.value_of("message"));
  write_line("  code: ", connected.value_of("code"), LF);
  write_line("server on");
  write_line("  message: ", on.value_of("message"));
  write_line("  code: ", on.value_of("code"), LF);
  return true;
}

// The reverse entries start without the status line; every value is the answer's, not an echo of
// the parameters.
bool server_ipaddr_get_reverse(const command_call& call) {
  std::optional<member> root = call_api(call);
  if (!root) return false;
  write_line("ip_address      : ", root->value_of("ip_address"));
  write_line("reverse entry   : ", root->value_of("ptr_reverse_record"));
  write_line("status          : ", root->value_of("status"));
  write_line(LF);
  return true;
}

bool server_ipv6addr_get_reverse(const command_call& call) {
  std::optional<member> root = call_api(call);
  if (!root) return false;
  write_line("ipv6_address    : ", root->value_of("ipv6_address"));
  write_line("reverse entry   : ", root->value_of("reverse_entry"));
  write_line("status          : ", root->value_of("status"));
  write_line(LF);
  return true;
}
