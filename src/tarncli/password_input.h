#pragma once
// The password a command reads from standard input.

#include <cstddef>
#include <string>

// The longest password line taken from standard input, line end aside.
inline constexpr std::size_t max_password_line = 4096;

// Reads the first line of `fd` (standard input), without its line end, straight into `line`,
// whose buffer is made big enough once and never regrown: read(2) leaves no copy in a stdio
// buffer, and one byte per read takes nothing after the line end from the input. Empty when the
// input is empty or closed. A line longer than max_password_line is refused (tool_failure).
void read_password_line(int fd, std::string& line);

// As read_password_line; when `fd` is a terminal, "Password: " is asked on standard error first
// and the typed characters are not echoed.
void prompt_password_line(int fd, std::string& line);
