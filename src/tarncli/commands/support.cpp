// Handlers of the support ticket commands.

#include <optional>

#include "tarncli/commands/api_call.h"
#include "tarncli/commands/command_handlers.h"
#include "tarncli/commands/output_layout.h"
#include "tarncli/commands/ticket_order.h"
#include "tarncli/tool_output.h"

// The only list not written in answer order: tickets come newest first. The order is settled
// before the first line, so an unreadable date stops the run with nothing of the list written.
bool support_get_customer_ticket_data(const command_call& call) {
  std::optional<member> root = call_api(call);
  if (!root) return false;
  const std::vector<const member*> tickets = tickets_newest_first(keyed_list(*root, "tickets"));
  write_status_line(*root);
  write_line("tickets:");
  write_line(short_rule());
  for (const member* ticket : tickets) {
    write_line(short_rule());
    write_line(labels::tickets::number.start, ticket->name());
    write_fields(labels::tickets::fields, *ticket);
    write_line(CRLF);
  }
  return true;
}

bool support_get_possible_queues(const command_call& call) {
  std::optional<member> root = call_api(call);
  if (!root) return false;
  write_status_line(*root);
  write_line("queues:");
  write_line(short_rule());
  for (const member& queue : keyed_list(*root, "queues")) {
    write_line(short_rule());
    write_line(labels::queues::id.start, queue.name());
    write_field(labels::queues::caption, queue);
    write_line(CRLF);
  }
  return true;
}

bool support_create_ticket(const command_call& call) {
  std::optional<member> root = call_api(call);
  if (!root) return false;
  write_status_line(*root);
  write_field(labels::ticket_created::number, *root, CRLF);
  return true;
}
