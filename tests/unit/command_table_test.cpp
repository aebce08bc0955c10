#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/command_table.h"

namespace {

// The numbers run from 1 without gaps in the table's order, names and numbers find their rows, the
// API commands (those with an area before a dot) follow the tool's own, and no row takes a key
// twice.
TEST(command_table, rows_are_numbered_and_found) {
  const std::span<const command_entry> table = command_table();
  ASSERT_FALSE(table.empty());
  bool api_seen = false;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const command_entry& entry = table[i];
    EXPECT_EQ(entry.number, static_cast<int>(i) + 1) << entry.name;
    EXPECT_EQ(find_command(entry.name), &entry);
    EXPECT_EQ(command_by_number(entry.number), &entry);
    EXPECT_FALSE(entry.summary.empty()) << entry.name;
    EXPECT_FALSE(entry.layout.empty()) << entry.name;
    const bool api = is_api_command(entry);
    EXPECT_EQ(api, entry.number >= command_number::first_api_command) << entry.name;
    EXPECT_TRUE(!api_seen || api) << entry.name << ": an own command after the API commands";
    api_seen = api_seen || api;
    EXPECT_EQ(entry.answer.empty(), !api) << entry.name << ": a JSON shape for the API commands";
    for (std::size_t k = 0; k < entry.keys.size(); ++k)
      for (std::size_t j = k + 1; j < entry.keys.size(); ++j)
        EXPECT_NE(entry.keys[k], entry.keys[j]) << entry.name;
  }
  EXPECT_TRUE(is_api_command(table.back()));
}

// Every key a command takes is explained once in the key table, and the key table explains no key
// that no command takes. A key's fixed values are named in the words of its help.
TEST(command_table, every_key_is_explained_once) {
  for (const command_entry& entry : command_table())
    for (std::string_view key : entry.keys) {
      const key_help* help = find_key_help(key);
      ASSERT_NE(help, nullptr) << entry.name << ": " << key;
      EXPECT_FALSE(help->meaning.empty()) << key;
    }
  for (std::size_t i = 0; i < key_table().size(); ++i) {
    const key_help& help = key_table()[i];
    bool used = false;
    for (const command_entry& entry : command_table())
      used = used || std::find(entry.keys.begin(), entry.keys.end(), help.key) != entry.keys.end();
    EXPECT_TRUE(used) << help.key << " is taken by no command";
    for (std::size_t j = i + 1; j < key_table().size(); ++j)
      EXPECT_NE(help.key, key_table()[j].key);
    for (std::string_view choice : help.choices)
      EXPECT_NE(help.values.find(choice), std::string_view::npos) << help.key << ": " << choice;
  }
  EXPECT_EQ(find_key_help("no_such_key"), nullptr);
}

// The API's own trap: the create command of redirect records takes robots before favicon, the
// update command after it.
TEST(command_table, redirect_robots_and_favicon_orders_differ) {
  const auto position = [](std::string_view command, std::string_view key) {
    const command_entry* entry = find_command(command);
    return std::find(entry->keys.begin(), entry->keys.end(), key) - entry->keys.begin();
  };
  EXPECT_LT(position("domain.redirect_create_record", "redirect_record_robots"),
            position("domain.redirect_create_record", "redirect_record_favicon"));
  EXPECT_GT(position("domain.redirect_update_record", "redirect_record_robots"),
            position("domain.redirect_update_record", "redirect_record_favicon"));
}

// A command that only reads (it may be sent again when its answer was lost) is one whose method
// gets or lists something, or a check of the tool's; every other one changes something.
TEST(command_table, reads_and_changes) {
  for (const command_entry& entry : command_table()) {
    const std::string_view method = entry.name.substr(entry.name.find('.') + 1);
    const bool reads = method.find("get_") != std::string_view::npos ||
                       method.starts_with("list_") || entry.name.starts_with("check_");
    EXPECT_EQ(command_is_read(entry), reads) << entry.name;
    EXPECT_EQ(command_is_read(entry.number), reads) << entry.name;
  }
  EXPECT_FALSE(command_is_read(0));
  EXPECT_FALSE(command_is_read(command_number::run_update_client));
  EXPECT_FALSE(command_is_read(command_number::server_reset));
  EXPECT_TRUE(command_is_read(command_number::server_get_traffic_graph));
}

// Names near a typed one: a few edits away, nearest first, at most three; nothing for names far
// off, empty or absurdly long.
TEST(command_table, closest_names_of_a_typing_error) {
  struct row {
    std::string typed;
    std::vector<std::string_view> near;
  };
  const row cases[] = {
      {"server.list_server", {"server.list_servers"}},
      {"server.lsit_servers", {"server.list_servers"}},
      {"sever.reset", {"server.reset"}},
      {"check_logni", {"check_login"}},
      {"server.ipv6addr_get_reverze",
       {"server.ipv6addr_get_reverse", "server.ipv6addr_set_reverse", "server.ipaddr_get_reverse"}},
      {"domain.dns_create_recrod", {"domain.dns_create_record"}},
      {"frobnicate", {}},
      {"reset", {}},
      {"", {}},
      {std::string(200, 'x'), {}},
  };
  for (const row& c : cases) EXPECT_EQ(closest_command_names(c.typed), c.near) << c.typed;
}

TEST(command_table, names_match_exactly) {
  for (const char* name :
       {"", "server.get_details ", "Server.get_details", "server", "update_client\n"})
    EXPECT_EQ(find_command(name), nullptr) << '"' << name << '"';
  EXPECT_EQ(command_by_number(0), nullptr);
  EXPECT_EQ(command_by_number(30), nullptr);
}

}  // namespace
