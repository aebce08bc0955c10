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
    record_field(labels::tickets::number, &TicketEntry::number),
    record_field(labels::tickets::status, &TicketEntry::status),
    record_field(labels::tickets::status_id, &TicketEntry::status_id),
    record_field(labels::tickets::changed, &TicketEntry::changed),
    record_field(labels::tickets::created, &TicketEntry::created),
    record_field(labels::tickets::subject, &TicketEntry::subject),
    record_field(labels::tickets::queue, &TicketEntry::queue),
    record_field(labels::tickets::queue_id, &TicketEntry::queue_id),
}};

//   queue id: 1
//     caption : Tech Support
inline const std::array<RecordField<QueueEntry>, 2> queue_entry_fields{{
    record_field(labels::queues::id, &QueueEntry::id),
    record_field(labels::queues::caption, &QueueEntry::caption),
}};
