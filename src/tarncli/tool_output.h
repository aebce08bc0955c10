#pragma once
// Everything tarncli has to say goes to standard output as lines ending in CR LF.

#include <ostream>
#include <string_view>

// The stream the tool writes to: standard output (buffered, flushed at the end of the run and by
// flush()) unless a test redirected it.
std::ostream& tool_out();
// Redirects the calling thread's tool output (tests, a session's answers); nullptr restores
// standard output.
void set_tool_out(std::ostream* stream);

// Writes `text` followed by CR LF. `text` may carry line breaks of its own.
void write_line(std::string_view text);
// Writes `label`, then `value`, then `end` (layout text such as a further line break), then CR LF:
// one line without joining them first. `value` is the server's or the caller's text: each control
// character in it but TAB (CR, LF, ESC, ...) is written as a blank, so that no value can make a
// line of its own in what tarnwick reads. The other parts are the layout's and written as given.
void write_line(std::string_view label, std::string_view value, std::string_view end = {});
// `value` as write_line writes it: every control character but TAB as a blank.
[[nodiscard]] std::string one_line(std::string_view value);

// The line written when an exchange with the API server failed: nothing arrived, the answer was
// cut short, or it passed a bound of size or time. Carries its own line ends.
inline constexpr std::string_view connection_failed_text =
    "\r\nerror: Unable to connect to the server!\r\n";
// The line written when a change was written to the server but no whole answer came back: the
// server may have made it, so it is not sent again, and only a reload tells what is true.
inline constexpr std::string_view change_unconfirmed_text =
    "\r\nerror: The connection ended after the change was sent; it may have been made. Reload to "
    "see.\r\n";
// The line written when an answer arrived whole but holds no XML-RPC response.
inline constexpr std::string_view unreadable_answer_text =
    "\r\nerror: The server's answer could not be read!\r\n";
