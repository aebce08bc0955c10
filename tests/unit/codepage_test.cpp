#include "tarncli/xmlrpc/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// Runs of ASCII are copied in one piece, looked through eight bytes at a time: the cases put
// converted bytes at the start, the middle and the end of a run, next to each other, alone, and
// on either side of an eight-byte step. An answer is converted piece by piece as it arrives: any
// split gives the same text.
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
      {"0123456\xe9"
       "89abcdef\x80xyz",
       "0123456\xc3\xa9"
       "89abcdef\xe2\x82\xacxyz"},
      {"<member><name>x</name></member>\xff", "<member><name>x</name></member>\xc3\xbf"},
  };
  for (const conversion_case& c : cases) {
    EXPECT_EQ(cp1252_to_utf8(c.cp1252), c.utf8) << c.cp1252;
    for (std::size_t split = 0; split <= c.cp1252.size(); ++split) {
      std::string pieces;
      append_cp1252_text_as_utf8(pieces, std::string_view(c.cp1252).substr(0, split));
      append_cp1252_text_as_utf8(pieces, std::string_view(c.cp1252).substr(split));
      EXPECT_EQ(pieces, c.utf8) << c.cp1252 << " split at " << split;
    }
  }
}

}  // namespace
