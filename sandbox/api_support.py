"""Support tickets and queues."""

import datetime

from checks import DIGITS_RE, OK, Fault, format_fault
import demo_data
from wire import I4


class SupportMethods:
    """Mixin of `api.Api`: methods get the caller's data and the request parameters."""

    @staticmethod
    def _created_key(text):
        for pattern in ("%Y-%m-%d %H:%M:%S", "%Y-%m-%d"):
            try:
                return datetime.datetime.strptime(text, pattern)
            except ValueError:
                pass
        return datetime.datetime.min

    def support_get_customer_ticket_data(self, data, p):
        limit = p.get("ticket_limit", "")
        if limit != "" and not DIGITS_RE.match(limit):
            raise format_fault("ticket_limit")
        status = p.get("ticket_status", "")
        if status != "" and status not in demo_data.TICKET_STATES:
            raise format_fault("ticket_status")
        chosen = [(number, t) for number, t in data["tickets"].items()
                  if status == "" or t["status_id"] == status]
        if limit != "":
            # The newest tickets are kept; the answer lists them by ticket number.
            chosen.sort(key=lambda item: self._created_key(item[1]["created"]), reverse=True)
            chosen = chosen[:int(limit)]
        chosen.sort(key=lambda item: item[0])
        tickets = {}
        for number, t in chosen:
            tickets[number] = {
                "status_message": demo_data.TICKET_STATES[t["status_id"]],
                "status_id": I4(int(t["status_id"])),
                "changed": t["changed"],
                "created": t["created"],
                "subject": t["subject"],
                "queue": demo_data.QUEUES[t["queue_id"]],
                "queue_id": t["queue_id"],
            }
        return {"status": OK, "tickets": tickets}

    def support_get_possible_queues(self, data, p):
        return {"status": OK,
                "queues": {qid: {"caption": demo_data.QUEUES[qid]} for qid in data["queues"]}}

    def support_create_ticket(self, data, p):
        queue = p.get("ticket_queue", "")
        if queue == "":
            raise Fault(1001, "ticket_queue not given")
        if queue not in data["queues"]:
            raise Fault(1002, "ticket_queue not valid")
        subject = p.get("ticket_subject", "")
        if subject.strip() == "":
            raise Fault(1003, "ticket_subject not given")
        if p.get("ticket_content", "").strip() == "":
            raise Fault(1004, "ticket_content not given")
        now = datetime.datetime.now().replace(microsecond=0)
        number = now.strftime("%Y%m%d") + "1%07d" % self.state.next_ticket
        self.state.next_ticket += 1
        stamp = now.strftime("%Y-%m-%d %H:%M:%S")
        data["tickets"][number] = {"status_id": "1", "changed": stamp, "created": stamp,
                                   "subject": subject, "queue_id": queue,
                                   "content": p.get("ticket_content", "")}
        return {"status": OK, "ticketnumber": number}
