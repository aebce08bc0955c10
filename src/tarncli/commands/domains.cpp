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
    write_line("order id: ", entry.name(), LF);
    write_line("  domain id       : ", entry.value_of("domain_id"));
    write_line("  domain name     : ", entry.value_of("domain_name"));
    write_line("  domain name idn : ", entry.value_of("domain_name_idn"));
    write_line("  status          : ", entry.value_of("order_status"));
    write_line("  feature redirect: ", entry.value_of("feature_redirect"));
    write_line("  feature dns     : ", entry.value_of("feature_dns"));
    write_line(LF + short_rule());
  }
  return true;
}

bool domain_get_domain_order_details(const command_call& call) {
  const std::string& order_id = call.value("order_id");
  std::optional<member> root = call_api(call);
  if (!root) return false;
  const member& order = first_order(*root);
  const member& redirect_types = order.child_of("redirect_record_type");
  write_status_line(*root);
  write_line("details of order ", order_id);
  write_line(long_rule());
  write_line("order status            : ", order.value_of("order_status"));
  write_line("domain name             : ", order.value_of("domain_name"));
  write_line("domain name idn         : ", order.value_of("domain_name_idn"));
  write_line("domain id               : ", order.value_of("domain_id"));
  write_line("redirect record free    : ", order.value_of("redirect_record_free"));
  write_line("redirect record max     : ", order.value_of("redirect_record_max"));
  write_line("redirect record wildcard: ", order.value_of("redirect_record_wildcard"));
  write_line("redirect record used    : ", order.value_of("redirect_record_used"));
  write_line(std::string("redirect record type    : ") + LF);
  write_line("  frameredirect : ", redirect_types.value_of("frameredirect"));
  write_line("  headerredirect: ", redirect_types.value_of("headerredirect"), LF);
  write_line(std::string("dns record type         : ") + LF);
  for (const member& type : keyed_list(order, "dns_record_type")) {
    write_line("  ", type.name(), " : ");
    write_line("    dns record max  : ", type.value_of("dns_record_max"));
    write_line("    dns record used : ", type.value_of("dns_record_used"));
    write_line("    dns record free : ", type.value_of("dns_record_free"), LF);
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
    write_line("dns record id: ", entry.name());
    write_line("  dns record type   : ", entry.value_of("dns_record_type"));
    write_line("  dns record name   : ", entry.value_of("dns_record_name"));
    write_line("  dns record prio   : ", entry.value_of("dns_record_prio"));
    write_line("  dns record ttl    : ", entry.value_of("dns_record_ttl"));
    write_line("  dns record content: ", entry.value_of("dns_record_content"));
    write_line(short_rule());
  }
  return true;
}

bool domain_dns_create_record(const command_call& call) {
  std::optional<member> root = call_api(call);
  if (!root) return false;
  write_status_line(*root);
  write_line("dns record id : ", root->value_of("dns_record_id"));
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
