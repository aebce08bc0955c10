#include "tarncli/tool_output.h"

#include <iostream>

namespace {
std::ostream* current = nullptr;
}

std::ostream& tool_out() { return current ? *current : std::cout; }

void set_tool_out(std::ostream* stream) { current = stream; }

void write_line(std::string_view text) {
  std::ostream& out = tool_out();
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.write("\r\n", 2);
}
