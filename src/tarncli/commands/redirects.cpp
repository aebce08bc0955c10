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
    write_line(labels::redirect_records::id.start, entry.name());
    write_fields(labels::redirect_records::fields, entry);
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
  write_field(labels::redirect_created::id, *root);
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
