#pragma once
// What the support tab holds about tickets and queues: texts exactly as tarncli printed them.

#include <QString>
#include <array>

#include "tarnwick/tool/output_lines.h"

// One support ticket (support.get_customer_ticket_data).
struct TicketEntry {
  QString number;
  QString status;
  QString status_id;
  QString changed;
  QString created;
  QString subject;
  QString queue;  // the queue's caption
  QString queue_id;
};

// One support queue a ticket can be opened in (support.get_possible_queues).
struct QueueEntry {
  QString id;
  QString caption;
};

//   ticket#: 2012110510000311
//     status   : new
//     status id: 1
//     changed  : 2012-11-05 08:00:00
//     created  : 2012-11-05 08:00:00
//     subject  : Mail error: 550 relay denied on mx2
//     queue    : Tech Support
//     queue id : 1
inline const std::array<RecordField<TicketEntry>, 8> ticket_entry_fields{{
    {QStringLiteral("ticket#"), &TicketEntry::number},
    {QStringLiteral("  status"), &TicketEntry::status},
    {QStringLiteral("  status id"), &TicketEntry::status_id},
    {QStringLiteral("  changed"), &TicketEntry::changed},
    {QStringLiteral("  created"), &TicketEntry::created},
    {QStringLiteral("  subject"), &TicketEntry::subject},
    {QStringLiteral("  queue"), &TicketEntry::queue},
    {QStringLiteral("  queue id"), &TicketEntry::queue_id},
}};

//   queue id: 1
//     caption : Tech Support
inline const std::array<RecordField<QueueEntry>, 2> queue_entry_fields{{
    {QStringLiteral("queue id"), &QueueEntry::id},
    {QStringLiteral("  caption"), &QueueEntry::caption},
}};
