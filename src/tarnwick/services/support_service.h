#pragma once
// The support area's front door to the tool: which commands the ticket list, the queue list and
// a new ticket use, under which parameter keys, and how their answers are read. It keeps the
// tickets and queues last read; the support page binds them and says what the customer asked
// for. Each operation is a step for a StepQueue, so that a load of several areas runs as one
// queue; its typed result goes to the callback given.

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "tarnwick/model/support_records.h"
#include "tarnwick/tool/argument_string.h"
#include "tarnwick/tool/step_queue.h"

class SupportService {
 public:
  // The tickets (newest first) and the queues as last read; emptied by clear and as a list is
  // read again.
  [[nodiscard]] const std::vector<TicketEntry>& tickets() const { return tickets_; }
  [[nodiscard]] const std::vector<QueueEntry>& queues() const { return queues_; }
  void clear();

  // Reads the tickets, at most 20: all of them, or those of one state ("1" new, "2" closed, "3"
  // in process). Quiet: a failed load shows no error and calls `loaded` not at all.
  [[nodiscard]] ToolStep ticket_list(const QString& state,
                                     std::function<void(const std::vector<TicketEntry>&)> loaded);
  // Reads the queues a ticket can be opened in; quiet as the ticket list.
  [[nodiscard]] ToolStep queue_list(std::function<void(const std::vector<QueueEntry>&)> loaded);

  // The parameters of a new ticket: the queue (none without `queue_id`), the subject and
  // the text as typed. A refused subject or text is named `subject_name` or `text_name`.
  [[nodiscard]] static ArgumentString new_ticket(const std::optional<QString>& queue_id,
                                                 const QString& subject, const QString& text,
                                                 const QString& subject_name,
                                                 const QString& text_name);
  // Sends the ticket made by new_ticket; an error stops the queue. `created` gets the number the
  // provider gave the ticket.
  [[nodiscard]] static ToolStep create_ticket(const ArgumentString& ticket,
                                              std::function<void(const QString& number)> created);

 private:
  std::vector<TicketEntry> tickets_;
  std::vector<QueueEntry> queues_;
};
