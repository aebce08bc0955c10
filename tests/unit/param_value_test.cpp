/*
 * Checks the lookup of one parameter in a text of the form 'key' => 'value'; with param_value and
 * has_param. The two tables run param_value over well-formed and malformed pairs, where the empty
 * text stands for a missing key, an empty value and a broken pair alike. The last test covers
 * has_param, which tells a key that is present from one that is not.
 */
#include <gtest/gtest.h>

#include "tarncli/params.h"

namespace {

struct param_case {
  const char* what;
  const char* key;
  const char* text;
  const char* expected;
};

TEST(param_value, reads_pairs_in_every_written_form) {
  // The search takes the first quoted key in the plain text and does not skip over values: 'b'
  // inside the value of a is found before the real pair, which gives "x y". A value runs to the
  // next apostrophe directly followed by a semicolon, so "it's; fine" stays whole and 'a';b';
  // stops at a.
  const param_case cases[] = {
      {"compact", "srv_id", "'srv_id'=>'7';", "7"},
      {"blanks around the arrow", "srv_id", "'srv_id'   =>    '7';", "7"},
      {"tab before the arrow", "srv_id", "'srv_id'\t=> '7';", "7"},
      {"second of several pairs", "name", "'serv' => 'Sandbox'; 'name' => 'demo'; 'pass' => 'x';",
       "demo"},
      {"pairs without blanks between", "pass", "'serv'=>'S';'name'=>'d';'pass'=>'x';", "x"},
      {"key in capitals does not match", "srv_id", "'SRV_ID' => '7';", ""},
      {"missing key", "srv_id", "'other' => '7';", ""},
      {"empty text", "srv_id", "", ""},
      {"empty value", "pass", "'pass' => '';", ""},
      {"apostrophe and semicolon apart", "ticket_subject", "'ticket_subject' => 'it's; fine';",
       "it's; fine"},
      {"value ends at the first apostrophe-semicolon", "ticket_subject",
       "'ticket_subject' => 'a';b';", "a"},
      {"arrow inside a value", "v", "'v' => 'a=>b';", "a=>b"},
      {"value kept untrimmed", "v", "'v' => '  x  ';", "  x  "},
      {"last pair not closed", "b", "'a' => '1'; 'b' => '2'", ""},
      {"quoted key inside an earlier value wins", "b", "'a' => 'q 'b'=>'x y'; 'b' => '2';", "x y"},
      {"options string path", "config_file", "'config_file'=>'C:\\data\\config.ini';",
       "C:\\data\\config.ini"},
  };
  for (const param_case& c : cases) EXPECT_EQ(param_value(c.key, c.text), c.expected) << c.what;
}

// A key found without an arrow or opening apostrophe after it gives no value and reads nothing
// outside the text.
TEST(param_value, malformed_pairs_give_empty_text) {
  // In the last case the only apostrophe opens the value, so it cannot also close it.
  const param_case cases[] = {
      {"key at the very end", "k", "'k'", ""},
      {"no arrow", "k", "'k' 'v';", ""},
      {"arrow at the end", "k", "'k' =>", ""},
      {"no opening apostrophe", "k", "'k' => v;", ""},
      {"opening apostrophe at the end", "k", "'k' => '", ""},
      {"lone apostrophe-semicolon", "k", "'k' => ';", ""},
  };
  for (const param_case& c : cases) EXPECT_EQ(param_value(c.key, c.text), c.expected) << c.what;
}

TEST(param_value, has_param_sees_the_key_even_without_a_value) {
  EXPECT_TRUE(has_param("pass", "'serv' => 'S'; 'pass' => '';"));
  EXPECT_TRUE(has_param("pass", "'pass'"));
  // The name must have an apostrophe on both sides: 'password' starts like 'pass' but does not
  // match.
  EXPECT_FALSE(has_param("pass", "'serv' => 'S'; 'name' => 'password';"));
  EXPECT_FALSE(has_param("pass", "'PASS' => 'x';"));
}

}  // namespace
