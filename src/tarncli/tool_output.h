#pragma once
// Everything tarncli has to say goes to standard output as lines ending in CR LF.

#include <ostream>
#include <string_view>

// The stream the tool writes to: std::cout unless a test redirected it.
std::ostream& tool_out();
// Redirects the tool's output (tests); nullptr restores std::cout.
void set_tool_out(std::ostream* stream);

// Writes `text` followed by CR LF. `text` may carry line breaks of its own.
void write_line(std::string_view text);
