// Which commands may be sent once more after a lost connection: every command of the table is a
// read unless it changes something at the provider, and a name the table does not know counts
// as a change.

#include "common/command_kind.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/command_table.h"

namespace {

TEST(command_kind, changes_at_the_provider_are_never_reads) {
  // Reset, rescue, re-install, reverse entries, IPv6 creation, DNS and redirect create, update
  // and delete, ticket creation, and the tool's own update.
  const std::set<std::string> changes = {
      "update_client",
      "server.reset",
      "server.rescue_activate",
      "server.autoreinstall",
      "server.ipv6addr_set_reverse",
      "server.ipv6addr_set_main",
      "domain.dns_create_record",
      "domain.dns_update_record",
      "domain.dns_delete_record",
      "domain.redirect_create_record",
      "domain.redirect_update_record",
      "domain.redirect_delete_record",
      "support.create_ticket",
  };
  for (const command_entry& entry : command_table()) {
    const std::string name(entry.name);
    EXPECT_EQ(command_is_read(name), !changes.contains(name)) << name;
  }
  for (const char* unknown : {"", "server.unknown", "server.get", "get", "domain.reget_x"})
    EXPECT_FALSE(command_is_read(unknown)) << unknown;
  for (const char* login_call : {"debug.get_api_version", "debug.check_auth"})
    EXPECT_TRUE(command_is_read(login_call)) << login_call;
}

}  // namespace
