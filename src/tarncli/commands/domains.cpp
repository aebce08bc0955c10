// Handlers of the domain order commands and of the DNS records of a domain.

#include <optional>

#include "tarncli/commands/api_call.h"
#include "tarncli/commands/command_handlers.h"
#include "tarncli/commands/output_layout.h"
#include "tarncli/tool_output.h"

namespace {

// The order struct of an order details answer: the first child of `domain_order_details`, whatever
// its member name (the API keys it by the order). An empty node when there is none.
const member& first_order(const member& root) {
  static const member empty;
  const member& details = root.child_of("domain_order_details");
  return details.children().empty() ? empty : details.children().front();
}

}  // namespace

bool domain_get_domain_orders(const command_call& call) {
  std::optional<member> root = call_api(call);
  if (!root) return false;
  write_status_line(*root);
  write_line("domain list");
  write_line(long_rule());
  for (const member& entry : keyed_list(*root, "domain_orders")) {
    write_line(labels::domain_list::order_id.start, entry.name(), LF);
    write_fields(labels::domain_list::fields, entry);
    write_line(LF + short_rule());
  }
  return true;
}

bool domain_get_domain_order_details(const command_call& call) {
  const std::string& order_id = call.value("order_id");
  std::optional<member> root = call_api(call);
  if (!root) return false;
  const member& order = first_order(*root);
  const member& redirect_types = order.child_of(labels::domain_details::redirect_types.member);
  write_status_line(*root);
  write_line("details of order ", order_id);
  write_line(long_rule());
  write_fields(labels::domain_details::fields, order);
  write_line(std::string(labels::domain_details::redirect_types.start) + LF);
  write_field(labels::domain_details::frameredirect, redirect_types);
  write_field(labels::domain_details::headerredirect, redirect_types, LF);
  write_line(std::string(labels::domain_details::dns_types.start) + LF);
  for (const member& type : keyed_list(order, labels::domain_details::dns_types.member)) {
    write_line("  ", type.name(), " : ");
    write_field(labels::domain_details::dns_record_max, type);
    write_field(labels::domain_details::dns_record_used, type);
    write_field(labels::domain_details::dns_record_free, type, LF);
  }
  return true;
}

// Unlike the order lists, a record's id line has no LF after it and its closing rule none before.
bool domain_dns_get_active_records(const command_call& call) {
  std::optional<member> root = call_api(call);
  if (!root) return false;
  write_status_line(*root);
  write_line("active dns records");
  write_line(long_rule());
  for (const member& entry : keyed_list(*root, "dns_records")) {
    write_line(labels::dns_records::id.start, entry.name());
    write_fields(labels::dns_records::fields, entry);
    write_line(short_rule());
  }
  return true;
}

bool domain_dns_create_record(const command_call& call) {
  std::optional<member> root = call_api(call);
  if (!root) return false;
  write_status_line(*root);
  write_field(labels::dns_created::id, *root);
  write_line(LF);
  return true;
}

bool domain_dns_update_record(const command_call& call) {
  std::optional<member> root = call_api(call);
  if (!root) return false;
  write_status_line(*root);
  return true;
}

bool domain_dns_delete_record(const command_call& call) {
  std::optional<member> root = call_api(call);
  if (!root) return false;
  write_status_line(*root);
  return true;
}
