/*
 * Turns each ticket's `created` text into a count of seconds and sorts on that number, so dates
 * with and without leading zeros compare correctly. The parsing helpers consume one view from the
 * front, so each step relies on what the one before left there. Sorting works on positions, which
 * are then mapped back to pointers into the caller's list.
 */
#include "tarncli/commands/ticket_order.h"

#include <algorithm>

#include <chrono>

#include "tarncli/tool_failure.h"
#include "tarncli/xmlrpc/xml_parse.h"

namespace {

// Takes 1 to max_digits decimal digits from the front of `text`.
std::optional<int> take_number(std::string_view& text, std::size_t max_digits) {
  std::size_t n = 0;
  int number = 0;
  // The digit limit also keeps `number` far from overflow, as the callers ask for four digits at
  // most.
  while (n < text.size() && n < max_digits && text[n] >= '0' && text[n] <= '9') {
    number = number * 10 + (text[n] - '0');
    ++n;
  }
  if (n == 0) return std::nullopt;
  text.remove_prefix(n);
  return number;
}

bool take_char(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

void skip_blanks(std::string_view& text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
}

}  // namespace

std::optional<std::int64_t> read_created_time(std::string_view text) {
  skip_blanks(text);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);

  std::string_view year_text = text;
  std::optional<int> year = take_number(text, 4);
  // The shrinkage of the view counts the digits, since take_number accepts fewer: "987-" gives 3
  // and is refused.
  if (!year || year_text.size() - text.size() != 4 || !take_char(text, '-')) return std::nullopt;
  std::optional<int> month = take_number(text, 2);
  if (!month || !take_char(text, '-')) return std::nullopt;
  std::optional<int> day = take_number(text, 2);
  if (!day) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{*year},
                                         std::chrono::month{static_cast<unsigned>(*month)},
                                         std::chrono::day{static_cast<unsigned>(*day)}};
  // chrono accepts year 0, so it is refused separately and the result never falls below zero; ok()
  // turns away days such as 2023-02-29.
  if (*year < 1 || !date.ok()) return std::nullopt;

  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  if (!text.empty()) {
    if (text.front() != ' ') return std::nullopt;
    skip_blanks(text);
    std::optional<int> h = take_number(text, 2);
    if (!h || !take_char(text, ':')) return std::nullopt;
    std::optional<int> m = take_number(text, 2);
    if (!m) return std::nullopt;
    // Zero stands for seconds left out, while a colon without digits empties it: "12:30" reads as
    // 12:30:00, "12:30:" is refused.
    std::optional<int> s = 0;
    if (take_char(text, ':')) s = take_number(text, 2);
    if (!s || !text.empty() || *h > 23 || *m > 59 || *s > 59) return std::nullopt;
    hours = *h;
    minutes = *m;
    seconds = *s;
  }

  const std::chrono::sys_days first_day{std::chrono::year{1} / 1 / 1};
  const std::int64_t days = (std::chrono::sys_days{date} - first_day).count();
  // 0001-01-02 00:01:00 gives 1 * 86400 + 60 = 86460. Present-day dates exceed 32 bits, hence the
  // 64-bit factors.
  return days * 86400 + std::int64_t{hours} * 3600 + std::int64_t{minutes} * 60 + seconds;
}

// For {5, 9, 5} the result is {1, 0, 2}.
std::vector<std::size_t> newest_first(const std::vector<std::int64_t>& times) {
  std::vector<std::size_t> order(times.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // A stable sort gives the order of the insertion sort (equal times keep their order) without
  // its cost growing with the square of a long list.
  std::stable_sort(order.begin(), order.end(),
                   [&times](std::size_t a, std::size_t b) { return times[a] > times[b]; });
  return order;
}

// The pointers refer into `tickets`, so that vector must outlive the result and not be resized.
std::vector<const member*> tickets_newest_first(const std::vector<member>& tickets) {
  std::vector<const member*> sorted;
  sorted.reserve(tickets.size());
  if (tickets.size() < 2) {
    for (const member& ticket : tickets) sorted.push_back(&ticket);
    return sorted;
  }
  std::vector<std::int64_t> times;
  times.reserve(tickets.size());
  for (const member& ticket : tickets) {
    const std::string& created = ticket.value_of("created");
    std::optional<std::int64_t> time = read_created_time(created);
    if (!time)
      throw tool_failure("date error", "\"" + created + "\" (created of ticket " + ticket.name() +
                                           ") is not a valid date and time");
    // Each ticket adds one time or the function throws, so a position in `times` is also the
    // ticket's position.
    times.push_back(*time);
  }
  for (std::size_t position : newest_first(times)) sorted.push_back(&tickets[position]);
  return sorted;
}
