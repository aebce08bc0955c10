// Handlers of the web redirect records of a domain.

#include <optional>

#include "tarncli/commands/api_call.h"
#include "tarncli/commands/command_handlers.h"
#include "tarncli/commands/output_layout.h"
#include "tarncli/tool_output.h"

// As with the DNS records, a record's id line has no LF after it and its closing rule none before.
bool domain_redirect_get_active_records(const command_call& call) {
  std::optional<member> root = call_api(call);
  if (!root) return false;
  write_status_line(*root);
  write_line("active redirect records");
  write_line(long_rule());
  for (const member& entry : keyed_list(*root, "redirect_records")) {
    write_line("redirect record id: ", entry.name());
    write_line("  type       : ", entry.value_of("redirect_record_type"));
    write_line("  status code: ", entry.value_of("redirect_record_status_code"));
    write_line("  name       : ", entry.value_of("redirect_record_name"));
    write_line("  location   : ", entry.value_of("redirect_record_location"));
    write_line("  title      : ", entry.value_of("redirect_record_title"));
    write_line("  description: ", entry.value_of("redirect_record_description"));
    write_line("  author     : ", entry.value_of("redirect_record_author"));
    write_line("  keywords   : ", entry.value_of("redirect_record_keywords"));
    write_line("  robots     : ", entry.value_of("redirect_record_robots"));
    write_line("  favicon    : ", entry.value_of("redirect_record_favicon"));
    write_line(short_rule());
  }
  return true;
}

// Every field is sent, also empty ones (a header redirect sends empty frame fields), in the order
// of the command's keys: the API takes robots before favicon here.
bool domain_redirect_create_record(const command_call& call) {
  std::optional<member> root = call_api(call);
  if (!root) return false;
  write_status_line(*root);
  write_line("redirect record id: ", root->value_of("redirect_record_id"));
  return true;
}

// Type and subdomain of a record cannot change; the API takes favicon before robots here (the
// order of the command's keys).
bool domain_redirect_update_record(const command_call& call) {
  std::optional<member> root = call_api(call);
  if (!root) return false;
  write_status_line(*root);
  return true;
}

bool domain_redirect_delete_record(const command_call& call) {
  std::optional<member> root = call_api(call);
  if (!root) return false;
  write_status_line(*root);
  return true;
}
