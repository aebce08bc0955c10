#pragma once
// The order of the ticket list: newest first by the ticket's `created` time, tickets created at
// the same second in the order the answer lists them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class member;

// Reads a `created` value "yyyy-mm-dd hh:nn:ss" as seconds since the start of year 1 (month, day,
// hours, minutes and seconds may have one digit; seconds may be left out). A value without a
// time part counts as the start of its day; blanks around the value are ignored. Nothing when the
// value is not such a date or names no real day or time.
[[nodiscard]] std::optional<std::int64_t> read_created_time(std::string_view text);

// The positions 0 to n-1 of `times` sorted newest first; equal times keep their order (the order
// of a stable insertion sort in which each one moves ahead past every earlier one that is
// strictly older).
[[nodiscard]] std::vector<std::size_t> newest_first(const std::vector<std::int64_t>& times);

// The entries of the ticket list in the order they are written. The `created` values are read only
// when there are two entries or more. Throws tool_failure naming the value when one cannot be
// read, before anything is written.
[[nodiscard]] std::vector<const member*> tickets_newest_first(const std::vector<member>& tickets);
