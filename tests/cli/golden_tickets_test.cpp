// The support ticket commands, byte for byte, with the newest-first ticket order.

#include <gtest/gtest.h>

#include "cli/golden_run.h"
#include "tarncli/dispatch.h"

namespace {

using namespace answer;

// Holds the support commands to their exact written output. Each table row pairs an answer
// document with the text expected from it and the parameters expected to be sent. For tickets, one
// helper builds the answer side and a second the expected side from the same three values, and a
// third puts the list head before the tickets. run_golden_cases works through the table with one
// tool. The failing date has a test of its own, which sets the answer and checks the exit status
// itself.
std::string ticket(const std::string& number, const std::string& created,
                   const std::string& subject) {
  // Only the number, created and subject vary. The other values are repeated as literal rows in
  // ticket_rows, so a change here needs the same change there.
  return structure(number,
                   {str("status_message", "open"), str("status_id", "1"),
                    str("changed", "2012-10-01 08:00:00"), str("created", created),
                    str("subject", subject), str("queue", "Technics"), str("queue_id", "2")});
}

// Takes the values as they should be written, not as received: ticket 501 is answered with a line
// break in its subject, and its rows are asked for with a space in that place.
std::vector<std::string> ticket_rows(const std::string& number, const std::string& created,
                                     const std::string& subject) {
  // Each ticket brings its own rule at the top and an empty line at the end, so tickets can be
  // joined without anything between them.
  return {rule80,
          "ticket#: " + number,
          "  status   : open",
          "  status id: 1",
          "  changed  : 2012-10-01 08:00:00",
          "  created  : " + created,
          "  subject  : " + subject,
          "  queue    : Technics",
          "  queue id : 2",
          "\r\n"};
}

// The head ends with a rule and each ticket begins with one, so two rules stand before the first
// ticket. With no tickets a single rule is left, which is what the "tickets: none" row spells out.
std::string ticket_list(const std::vector<std::vector<std::string>>& tickets) {
  std::vector<std::string> lines = {"status: 100\r\n", "tickets:", rule80};
  for (const std::vector<std::string>& t : tickets) lines.insert(lines.end(), t.begin(), t.end());
  return rows(lines);
}

// The parsed form of limit_20_params, used as the expected sent parameters. The two must be
// changed together.
const param_list limit_20 = {{"ticket_limit", "20"}, {"ticket_status", "open"}};
const std::string limit_20_params = "'ticket_limit'=>'20';'ticket_status'=>'open';";

// The lists are expected newest first by time, not by text: "2012-1-5 9:3:0" is 09:03:00 and
// "2012-01-05 09:04" is one minute later, so 602 precedes 601, although comparing characters would
// put 601 first. Ties need a stable order: 402 and 404 share noon, 401 and 405 share midnight, and
// each pair stays as answered, with 403 one second above midnight. Empty ticket parameters are
// still sent as two empty values, while the queue commands send none. An answer without a queues
// member still gives the queues head.
const std::vector<golden_case> ticket_cases = {
    {.what = "tickets: January, March, February are written March, February, January",
     .command = "support.get_customer_ticket_data",
     .params = limit_20_params,
     .answer = document({str("status", "100"),
                         structure("tickets", {ticket("301", "2012-01-05 09:30:00", "first"),
                                               ticket("302", "2012-03-01 09:30:00", "second"),
                                               ticket("303", "2012-02-10 09:30:00", "third")})}),
     .expected = ticket_list({ticket_rows("302", "2012-03-01 09:30:00", "second"),
                              ticket_rows("303", "2012-02-10 09:30:00", "third"),
                              ticket_rows("301", "2012-01-05 09:30:00", "first")}),
     .sent = limit_20},
    {.what = "tickets: equal times keep the answer order; a date without time is its midnight",
     .command = "support.get_customer_ticket_data",
     .params = limit_20_params,
     .answer =
         document({str("status", "100"),
                   structure("tickets", {ticket("401", "2012-05-01", "midnight"),
                                         ticket("402", "2012-05-01 12:00:00", "noon a"),
                                         ticket("403", "2012-05-01 00:00:01", "one second"),
                                         ticket("404", "2012-05-01 12:00:00", "noon b"),
                                         ticket("405", "2012-05-01 00:00:00", "midnight b")})}),
     .expected = ticket_list({ticket_rows("402", "2012-05-01 12:00:00", "noon a"),
                              ticket_rows("404", "2012-05-01 12:00:00", "noon b"),
                              ticket_rows("403", "2012-05-01 00:00:01", "one second"),
                              ticket_rows("401", "2012-05-01", "midnight"),
                              ticket_rows("405", "2012-05-01 00:00:00", "midnight b")}),
     .sent = limit_20},
    {.what = "tickets: a single ticket is written whatever its created value holds",
     .command = "support.get_customer_ticket_data",
     .params = "",
     .answer =
         document({str("status", "100"),
                   structure("tickets", {ticket("501", "someday", "subject\nover two lines")})}),
     .expected = ticket_list({ticket_rows("501", "someday", "subject over two lines")}),
     .sent = {{"ticket_limit", ""}, {"ticket_status", ""}}},
    {.what = "tickets: missing members read empty, the created value is written as received",
     .command = "support.get_customer_ticket_data",
     .params = limit_20_params,
     .answer =
         document({str("status", "100"),
                   structure("tickets", {structure("601", {str("created", "2012-1-5 9:3:0")}),
                                         structure("602", {str("created", "2012-01-05 09:04")})})}),
     .expected = rows({"status: 100\r\n",
                       "tickets:",
                       rule80,
                       rule80,
                       "ticket#: 602",
                       "  status   : ",
                       "  status id: ",
                       "  changed  : ",
                       "  created  : 2012-01-05 09:04",
                       "  subject  : ",
                       "  queue    : ",
                       "  queue id : ",
                       "\r\n",
                       rule80,
                       "ticket#: 601",
                       "  status   : ",
                       "  status id: ",
                       "  changed  : ",
                       "  created  : 2012-1-5 9:3:0",
                       "  subject  : ",
                       "  queue    : ",
                       "  queue id : ",
                       "\r\n"}),
     .sent = limit_20},
    {.what = "tickets: none",
     .command = "support.get_customer_ticket_data",
     .params = limit_20_params,
     .answer = document({str("status", "100"), structure("tickets", {})}),
     .expected = rows({"status: 100\r\n", "tickets:", rule80}),
     .sent = limit_20},
    {.what = "tickets: a fault writes the fault lines only",
     .command = "support.get_customer_ticket_data",
     .params = limit_20_params,
     .answer = fault(10011, "Wrong parameter format: ticket_limit"),
     .expected = fault_lines("10011", "Wrong parameter format: ticket_limit"),
     .sent = limit_20},
    {.what = "queues: in answer order, keys as written, missing caption",
     .command = "support.get_possible_queues",
     .params = "",
     .answer =
         document({str("status", "100"),
                   structure("queues", {structure("2", {str("caption", "Technics")}),
                                        structure("1", {str("caption", "Billing & contracts")}),
                                        structure("7", {})})}),
     .expected =
         rows({"status: 100\r\n", "queues:", rule80, rule80, "queue id: 2", "  caption : Technics",
               "\r\n", rule80, "queue id: 1", "  caption : Billing & contracts", "\r\n", rule80,
               "queue id: 7", "  caption : ", "\r\n"}),
     .sent = {}},
    {.what = "queues: none",
     .command = "support.get_possible_queues",
     .params = "",
     .answer = document({str("status", "100")}),
     .expected = rows({"status: 100\r\n", "queues:", rule80}),
     .sent = {}},
    {.what = "new ticket: number and an empty line; markup and line breaks sent unchanged",
     .command = "support.create_ticket",
     .params = "'ticket_queue'=>'2';'ticket_subject'=>'it's; fine';"
               "'ticket_content'=>'Hello <team> & co,\nline two\r\nline three';",
     .answer = document({str("status", "100"), i4("ticketnumber", 4242)}),
     .expected = rows({"status: 100\r\n", "ticketnumber: 4242\r\n"}),
     .sent = {{"ticket_queue", "2"},
              {"ticket_subject", "it's; fine"},
              {"ticket_content", "Hello <team> & co,\nline two\r\nline three"}}},
};

TEST(golden_tickets, support_commands) {
  golden_tool tool;
  run_golden_cases(tool, ticket_cases);
}

// An unreadable created value among two or more tickets stops the run before the list starts,
// naming the value.
TEST(golden_tickets, unreadable_created_value_stops_before_the_list) {
  golden_tool tool;
  // Two tickets are the smallest list that needs an order. A lone ticket with the created value
  // "someday" is written normally in the table above, so the second ticket is what makes
  // "yesterday" fail here.
  tool.set_canned("support.get_customer_ticket_data",
                  document({str("status", "100"),
                            structure("tickets", {ticket("701", "2012-03-01 10:00:00", "fine"),
                                                  ticket("702", "yesterday", "broken")})}));
  const tool_result result = tool.run("support.get_customer_ticket_data", limit_20_params);
  EXPECT_NE(result.exit_status, 0);
  // The whole output is compared, so a "status: 100" or "tickets:" line written before the failure
  // would break the test. The created values therefore have to be read before the first list line
  // goes out. The message names the value, its member and the ticket number.
  EXPECT_TRUE(same_text(
      std::string(login_lines) + rows({std::string(unexpected_failure_line),
                                       "date error: \"yesterday\" (created of ticket 702) is not a "
                                       "valid date and time"}),
      result.out));
}

}  // namespace
