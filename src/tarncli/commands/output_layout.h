#pragma once
// The shared vocabulary of the command layouts: the status line, the long and short rules and the
// walk over keyed lists. The layouts themselves stay in the handlers, one line of code per line of
// output, because tarnwick finds every value by its label and position.

#include <string>
#include <string_view>
#include <vector>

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
