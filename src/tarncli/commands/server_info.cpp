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
    write_line(labels::server_list::order_id.start, entry.name(), LF);
    write_fields(labels::server_list::fields, entry);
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
  // Among the details is the server's initial administrator password, for its owner only: it goes
  // to standard output (the caller that asked for it) and nowhere else.
  write_fields(labels::server_details::fields, details);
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
  const auto write_block = [](const member& block) {
    write_field(labels::server_status::message, block);
    write_field(labels::server_status::code, block, LF);
  };
  write_line("server load");
  write_block(load);
  write_line("server connected");
  write_block(connected);
  write_line("server on");
  write_block(on);
  return true;
}

// The reverse entries start without the status line; every value is the answer's, not an echo of
// the parameters.
bool server_ipaddr_get_reverse(const command_call& call) {
  std::optional<member> root = call_api(call);
  if (!root) return false;
  write_fields(labels::ip_reverse::fields, *root);
  write_line(LF);
  return true;
}

bool server_ipv6addr_get_reverse(const command_call& call) {
  std::optional<member> root = call_api(call);
  if (!root) return false;
  write_fields(labels::ipv6_reverse::fields, *root);
  write_line(LF);
  return true;
}
