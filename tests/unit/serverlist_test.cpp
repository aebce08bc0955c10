/*
 * Looks up servers by exact name and by index; the outcome is read from the entry that the caller
 * passes in.
 */
#include <gtest/gtest.h>

#include "common/apitypes.h"

namespace {

struct find_case {
  const char* name;
  const char* path;  // expected path, or nullptr when nothing is found
};

TEST(serverlist, find_server_matches_exact_names_only) {
  const find_case cases[] = {
      {"Livesystem", "/index.pl"}, {"Sandbox", "/index.pl"}, {"Devel", "/_dev/index.pl"},
      {"livesystem", nullptr},     {"Livesystem ", nullptr}, {"", nullptr},
  };
  serverlist list;
  for (const find_case& c : cases) {
    // A new entry per case, so that an earlier hit cannot pass for a later one.
    serverdata entry;
    list.find_server(c.name, entry);
    EXPECT_EQ(entry.path, c.path ? c.path : "") << c.name;
    EXPECT_EQ(entry.name, c.path ? c.name : "") << c.name;
  }
}

TEST(serverlist, find_server_takes_the_last_match) {
  serverlist list;
  // The list already holds a "Sandbox"; the one added after it must win.
  list.add("Sandbox", "other.example", "/other");
  serverdata entry;
  list.find_server("Sandbox", entry);
  EXPECT_EQ(entry.host, "other.example");
}

TEST(serverlist, gui_list_has_two_entries_and_server_at_guards_the_index) {
  serverlist list(false);
  EXPECT_EQ(list.last_index(), 1);
  serverdata entry{"keep", "keep", "keep"};
  // With last index 1, index 2 is just past the end and must leave the entry untouched.
  list.server_at(2, entry);
  EXPECT_EQ(entry.name, "keep");
  list.server_at(1, entry);
  EXPECT_EQ(entry.name, "Sandbox");
}

}  // namespace
