/*
 * Builds the steps that fetch tickets and queues and open a ticket; nothing is sent until a
 * StepQueue runs them. The two list steps hold a pointer to this service, so it must outlive any
 * queue they wait in. A ticket takes two calls: new_ticket builds its parameters, then
 * create_ticket wraps them in a step that needs no service object.
 */
#include "tarnwick/services/support_service.h"

#include "common/command_table.h"

void SupportService::clear() {
  tickets_.clear();
  queues_.clear();
}

ToolStep SupportService::ticket_list(const QString& state,
                                     std::function<void(const std::vector<TicketEntry>&)> loaded) {
  return {.command = command_number::support_get_customer_ticket_data,
          .begin = [this] { tickets_.clear(); },
          .make =
              [state](ArgumentString& params, ArgumentString&) {
                params.add(u"ticket_limit", u"20");
                // An empty state sends the limit alone; "2" adds ticket_status 2 to it.
                if (!state.isEmpty()) params.add(u"ticket_status", state);
              },
          .show_error = false,
          .read =
              [this, loaded = std::move(loaded)](const OutputLines& output) {
                // Stored before the callback runs, so tickets() already gives the new list inside
                // it.
                tickets_ = read_records(output, ticket_entry_fields);
                if (loaded) loaded(tickets_);
              }};
}

ToolStep SupportService::queue_list(std::function<void(const std::vector<QueueEntry>&)> loaded) {
  return {.command = command_number::support_get_possible_queues,
          .show_error = false,
          .read = [this, loaded = std::move(loaded)](const OutputLines& output) {
            queues_ = read_records(output, queue_entry_fields);
            if (loaded) loaded(queues_);
          }};
}

ArgumentString SupportService::new_ticket(const std::optional<QString>& queue_id,
                                          const QString& subject, const QString& text,
                                          const QString& subject_name, const QString& text_name) {
  ArgumentString params;
  // Tests presence, not content: an id that is set but empty is still added.
  if (queue_id) params.add(u"ticket_queue", *queue_id);
  params.add_typed(u"ticket_subject", subject, subject_name)
      .add_typed(u"ticket_content", text, text_name);
  return params;
}

// The ticket's text is taken when the step is built, so later changes to `ticket` do not reach it.
ToolStep SupportService::create_ticket(const ArgumentString& ticket,
                                       std::function<void(const QString& number)> created) {
  return {.command = command_number::support_create_ticket,
          .make = send_pairs(ticket.text()),
          .stop_on_error = true,
          .read = [created = std::move(created)](const OutputLines& output) {
            if (created) created(output.value(labels::ticket_created::number));
          }};
}
