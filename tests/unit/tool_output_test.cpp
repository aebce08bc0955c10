// The tool's line writer: a value never makes a line of its own, whatever control characters it
// carries, while the layout's own line breaks stay.

#include "tarncli/tool_output.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(tool_output, control_characters_of_a_value_are_written_as_blanks) {
  struct value_case {
    const char* what;
    std::string value;
    std::string shown;
  };
  const value_case cases[] = {
      {"plain text", "alpha", "alpha"},
      {"CR LF and a forged line", "alpha\r\ndefault password: x", "alpha  default password: x"},
      {"a lone LF, a lone CR", "a\nb\rc", "a b c"},
      {"NUL, ESC, the other C0 characters", std::string("a\0b\x1b[31mc\x01\x1f", 11),
       "a b [31mc  "},
      {"TAB stays", "a\tb", "a\tb"},
      {"DEL and UTF-8 stay", "\x7f\xc3\xa9\xe2\x82\xac", "\x7f\xc3\xa9\xe2\x82\xac"},
      {"only control characters", "\r\n\r\n", "    "},
      {"empty", "", ""},
  };
  for (const value_case& c : cases) {
    std::ostringstream out;
    set_tool_out(&out);
    write_line("name: ", c.value);
    write_line("id: ", c.value, "\n");
    set_tool_out(nullptr);
    EXPECT_EQ(out.str(), "name: " + c.shown + "\r\nid: " + c.shown + "\n\r\n") << c.what;
    EXPECT_EQ(one_line(c.value), c.shown) << c.what;
  }
}

}  // namespace
