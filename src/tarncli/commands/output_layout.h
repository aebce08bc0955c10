#pragma once
// The shared vocabulary of the command layouts: the status line, the long and short rules, the
// walk over keyed lists and the writing of labelled lines. The labels themselves live in
// common/output_labels.h, where tarnwick reads them as well; the handlers keep the order of the
// lines, one line of code per line or block of fields.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/output_labels.h"

class member;

// Line-break texts a layout line may carry on top of the CR LF that write_line adds.
inline constexpr char LF[] = "\n";
inline constexpr char CRLF[] = "\r\n";

// 160 number signs: under the title of a whole list or of one object's details.
[[nodiscard]] const std::string& long_rule();
// 80 number signs: between the entries of a list.
[[nodiscard]] const std::string& short_rule();

// "status: " + the root member `status` + CR LF, so that an empty line follows it.
void write_status_line(const member& root);

// The entries of the keyed list `list_name` of `node`, in document order. Every entry is a struct
// whose member name is its key (an order id, a record id, a ticket number ...). A missing list, or
// one without children, has no entries.
[[nodiscard]] const std::vector<member>& keyed_list(const member& node, std::string_view list_name);

// One labelled line: the row's start, then the value of the row's member in `node` (written as
// write_line writes a value), then `end` (layout text such as a further line break), then CR LF.
void write_field(const output_label& row, const member& node, std::string_view end = {});

// The rows of `fields` in their order, each with its member's value in `node`.
template <std::size_t N>
void write_fields(const std::array<output_label, N>& fields, const member& node) {
  for (const output_label& row : fields) write_field(row, node);
}
