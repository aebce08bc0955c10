/*
 * Checks how a published version text is cut to its first line, read as four numbers, compared
 * with a fixed current version and accepted as part of a setup program's name. Reading has three
 * outcomes: numbers, all zeros for a text without an underscore, and no value for a malformed one.
 * The comparison uses the numbers only, so a later date alone never makes a version newer.
 */
#include "tarncli/update/version_numbers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every comparison below is made against this value, so changing it changes which cases count as
// outdated.
constexpr version_numbers current_version{0, 6, 3, 0};

TEST(version_check, reads_the_numbers_before_the_underscore) {
  struct read_case {
    const char* text;
    version_numbers expected;
  };
  // Components left out count as 0, so 0.7 reads as 0.7.0.0. Leading zeros do not matter: 007.1
  // gives 7 and 1.
  const read_case cases[] = {
      {"0.6.3_20121026", {0, 6, 3, 0}},
      {"1.0.0_20130101", {1, 0, 0, 0}},
      {"0.7_20130101", {0, 7, 0, 0}},
      {"2_x", {2, 0, 0, 0}},
      {"1.2.3.4_20130101", {1, 2, 3, 4}},
      {"0.6.10_20130101", {0, 6, 10, 0}},
      {"007.1_20130101", {7, 1, 0, 0}},
      // Nothing is read without an underscore: never newer than anything.
      {"1.0.0", {0, 0, 0, 0}},
      {"9", {0, 0, 0, 0}},
      // The date takes no part, whatever it holds.
      {"0.6.3_2013.01.01", {0, 6, 3, 0}},
      {"0.6.3_2013_01", {0, 6, 3, 0}},
      {"0.6.3_", {0, 6, 3, 0}},
  };
  for (const read_case& c : cases) {
    std::optional<version_numbers> got = read_version_numbers(c.text);
    // Stops before the dereference below, which is undefined on an empty optional.
    ASSERT_TRUE(got.has_value()) << c.text;
    EXPECT_EQ(*got, c.expected) << c.text;
  }
}

// A refusal is an empty optional, unlike the four zeros that a text without an underscore gives.
TEST(version_check, refuses_texts_that_cannot_stand_for_a_version) {
  const char* const cases[] = {
      "",                      // empty first line
      "1.2.3.4.5_20130101",    // more than four numbers
      "0.6.x_20130101",        // not a decimal number
      "0..3_20130101",         // empty component
      "0.6._20130101",         // empty last component
      "_20130101",             // no number at all before the underscore
      ".6.3_20130101",         // empty first component
      "0.6.-3_20130101",       // signed
      "0.6.+3_20130101",       // signed
      " 0.6.3_20130101",       // blank
      "0.6.3 _20130101",       // blank
      "0.6.99999999999_2013",  // too large to hold
  };
  for (const char* text : cases) EXPECT_FALSE(read_version_numbers(text).has_value()) << text;
}

TEST(version_check, newer_means_greater_at_the_first_difference) {
  struct compare_case {
    const char* published;
    bool outdated;
  };
  // Components compare as numbers: 0.6.10 is newer than 0.6.3 because 10 > 3, though as text it
  // would sort before it. 0.5.99 is older, since 5 < 6 decides before 99 is looked at.
  const compare_case cases[] = {
      {"0.6.3_20121026", false},  {"0.6.3_20130101", false},  {"0.6.10_20130101", true},
      {"0.7_20130101", true},     {"0.6.2_20130101", false},  {"1.0.0_20130101", true},
      {"0.6.3.1_20130101", true}, {"0.5.99_20130101", false}, {"1.0.0", false},
  };
  for (const compare_case& c : cases) {
    std::optional<version_numbers> published = read_version_numbers(c.published);
    ASSERT_TRUE(published.has_value()) << c.published;
    EXPECT_EQ(is_newer_version(*published, current_version), c.outdated) << c.published;
  }
  // An optional equals a plain value only when it holds one, so this also shows that the reading
  // succeeded.
  EXPECT_EQ(read_version_numbers("0.6.3_20121026"), current_version);
}

TEST(version_check, first_line_drops_the_line_end) {
  struct line_case {
    const char* text;
    const char* line;
  };
  // A text that begins with a line end has an empty first line; the version after it is not
  // searched for. A CR at the very end goes too, even with no LF behind it.
  const line_case cases[] = {
      {"0.7_1\r\nrest", "0.7_1"},
      {"0.7_1\nrest", "0.7_1"},
      {"0.7_1", "0.7_1"},
      {"\r\n0.7_1", ""},
      {"", ""},
      {"0.7_1\r", "0.7_1"},
  };
  for (const line_case& c : cases) EXPECT_EQ(first_line(c.text), c.line) << c.text;
}

TEST(version_check, only_plain_versions_name_a_setup_program) {
  // Only the characters count here, not the numbers, so A.b_c passes.
  for (const char* ok : {"0.6.3_20121026", "1.0-rc1_2013", "A.b_c"})
    EXPECT_TRUE(is_safe_version_name(ok)) << ok;
  // Path separators, a leading dot, blanks, control characters and URL characters such as ? and %
  // are each refused, wherever the rest looks like a version.
  for (const char* bad : {"", "../../etc/x_1", "1.0_/x", "1.0_a b", "..", ".hidden_1", "1.0_x?y=z",
                          "1.0_%2e%2e", "1.0_a\\b", "1.0_\r"})
    EXPECT_FALSE(is_safe_version_name(bad)) << bad;
}

}  // namespace
