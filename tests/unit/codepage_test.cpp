#include "tarncli/xmlrpc/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs of ASCII are copied in one piece: the cases put converted bytes at the start, the middle
// and the end of a run, next to each other, and alone.
TEST(codepage, converts_windows_1252_to_utf8_around_ascii_runs) {
  struct conversion_case {
    std::string cp1252;
    std::string utf8;
  };
  const conversion_case cases[] = {
      {"", ""},
      {"plain <ascii> text", "plain <ascii> text"},
      {"\xfc", "\xc3\xbc"},
      {"M\xfcller", "M\xc3\xbcller"},
      {"\xfc"
       "ber",
       "\xc3\xbc"
       "ber"},
      {"caf\xe9", "caf\xc3\xa9"},
      {"\x80\x80", "\xe2\x82\xac\xe2\x82\xac"},
      {"a\x81z", "a\xc2\x81z"},  // unassigned in the code page: the C1 control of that number
      {"\x9f\xa0\xff", "\xc5\xb8\xc2\xa0\xc3\xbf"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const conversion_case& c : cases) EXPECT_EQ(cp1252_to_utf8(c.cp1252), c.utf8) << c.cp1252;
}

}  // namespace
