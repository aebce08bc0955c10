/*
 * Checks how creation times are read from text and how tickets are put in order by them. The
 * reading is tested by the seconds between two texts, the ordering first on plain numbers and then
 * on a parsed answer. Index lists and member pointers stand for the order, so the tickets
 * themselves stay where the parser put them. An unreadable date fails the ordering only where
 * there is something to compare.
 */
#include "tarncli/commands/ticket_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarncli/tool_failure.h"
#include "tarncli/xmlrpc/xml_parse.h"

namespace {

// A text that cannot be read is recorded as a failure and counts as 0, so the remaining cases
// still run.
std::int64_t time_of(const char* text) {
  std::optional<std::int64_t> t = read_created_time(text);
  EXPECT_TRUE(t.has_value()) << text;
  return t.value_or(0);
}

TEST(read_created_time, reads_date_and_time_and_compares_in_calendar_order) {
  struct later_case {
    const char* earlier;
    const char* later;
    // Only the difference is fixed, which leaves the starting point of the count open. From
    // 2012-02-28 to 2012-03-01 is 2 * 86400 because February 29 lies between.
    std::int64_t seconds_between;
  };
  const later_case cases[] = {
      {"2012-10-26 14:03:11", "2012-10-26 14:03:12", 1},
      {"2012-10-26", "2012-10-26 00:00:01", 1},        // no time part: start of the day
      {"2012-01-05 04:03:02", "2012-1-5 4:3:3", 1},    // one-digit fields
      {"2012-10-26 14:03", "2012-10-26 14:03:05", 5},  // seconds left out
      {"2012-02-28", "2012-03-01", 2 * 86400},         // leap year
      {"2013-02-28", "2013-03-01", 86400},
      {"2011-12-31 23:59:59", "2012-01-01 00:00:00", 1},
      {" 2012-10-26 14:03:11 ", "2012-10-26 14:03:12", 1},  // blanks around the value
  };
  for (const later_case& c : cases)
    EXPECT_EQ(time_of(c.later) - time_of(c.earlier), c.seconds_between)
        << c.earlier << " / " << c.later;
}

TEST(read_created_time, refuses_what_is_no_date) {
  const char* cases[] = {
      "",
      "yesterday",
      "26.10.2012",
      "2012/10/26",
      "12-10-26",
      "2012-10-26T14:03:11",
      "2012-10-26 14:03:11 UTC",
      "2012-10-26 14",
      "2012-13-01",
      "2012-00-10",
      "2011-02-29",
      "2012-04-31",
      "2012-10-26 24:00:00",
      "2012-10-26 12:60:00",
      "2012-10-26 12:00:60",
      "0000-01-01",
  };
  for (const char* text : cases) EXPECT_FALSE(read_created_time(text).has_value()) << text;
}

TEST(newest_first, stable_insertion_sort_from_newest_to_oldest) {
  struct order_case {
    const char* what;
    std::vector<std::int64_t> times;
    // Holds indices into times, not times: for {5, 61, 41} the newest is at 1, then 2, then 0.
    std::vector<std::size_t> order;
  };
  const order_case cases[] = {
      {"no entries", {}, {}},
      {"one entry", {7}, {0}},
      {"January, March, February", {5, 61, 41}, {1, 2, 0}},
      {"already newest first", {3, 2, 1}, {0, 1, 2}},
      {"oldest first", {1, 2, 3, 4}, {3, 2, 1, 0}},
      {"equal times keep the answer order", {5, 5, 5}, {0, 1, 2}},
      {"equal times around a newer one", {5, 9, 5, 9, 1}, {1, 3, 0, 2, 4}},
  };
  for (const order_case& c : cases) EXPECT_EQ(newest_first(c.times), c.order) << c.what;
}

// Both arguments go into the XML as they are, so they must carry no markup. The number becomes the
// member's name.
std::string ticket(const char* number, const char* created) {
  return std::string("<member><name>") + number +
         "</name><value><struct><member><name>created</name><value><string>" + created +
         "</string></value></member></struct></value></member>";
}

TEST(tickets_newest_first, names_the_unreadable_value_but_never_reads_a_single_ticket) {
  const std::string single_text = ticket("11", "soon");
  ASSERT_EQ(tickets_newest_first(parse_members(single_text).children()).size(), 1u);

  const std::string two_text = ticket("11", "2012-10-26 14:03:11") + ticket("12", "soon");
  try {
    (void)tickets_newest_first(parse_members(two_text).children());
    // Reached only when no exception came; without it a silently accepted date would pass.
    FAIL() << "no failure for an unreadable date";
  } catch (const tool_failure& failure) {
    EXPECT_NE(std::string(failure.what()).find("\"soon\""), std::string::npos) << failure.what();
  }

  const std::string three_text = ticket("1", "2012-01-05 10:00:00") +
                                 ticket("2", "2012-03-01 10:00:00") +
                                 ticket("3", "2012-02-10 10:00:00");
  // The tree needs a name of its own because the loop below reads tickets through pointers, and a
  // temporary tree would be gone by then.
  const member three = parse_members(three_text);
  std::vector<std::string> numbers;
  for (const member* t : tickets_newest_first(three.children())) numbers.push_back(t->name());
  EXPECT_EQ(numbers, (std::vector<std::string>{"2", "3", "1"}));
}

}  // namespace
