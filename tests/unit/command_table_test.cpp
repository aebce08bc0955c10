#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/command_table.h"

namespace {

std::string joined(std::span<const std::string_view> keys) {
  std::string out;
  for (std::string_view k : keys) {
    if (!out.empty()) out += ',';
    out += k;
  }
  return out;
}

// The numbering is shared with the GUI and the key order is the order handlers receive values in.
TEST(command_table, numbers_names_and_keys) {
  struct row {
    int number;
    const char* name;
    const char* keys;
  };
  const row expected[] = {
      {1, "update_client", ""},
      {2, "check_client_version", ""},
      {3, "check_login", "serv,name,pass"},
      {4, "check_auth", "serv,name,pass"},
      {5, "support.get_customer_ticket_data", "ticket_limit,ticket_status"},
      {6, "support.create_ticket", "ticket_queue,ticket_subject,ticket_content"},
      {7, "support.get_possible_queues", ""},
      {8, "server.list_servers", ""},
      {9, "domain.get_domain_orders", ""},
      {10, "server.get_details", "srv_id"},
      {11, "server.get_server_status", "srv_id"},
      {12, "server.ipv6addr_set_main", "srv_id"},
      {13, "server.ipv6addr_set_reverse", "srv_id,ipv6_address,reverse_entry"},
      {14, "server.ipv6addr_get_reverse", "srv_id,ipv6_address"},
      {15, "server.get_traffic_graph", "srv_id,graph_mode,graph_language"},
      {16, "server.ipaddr_get_reverse", "srv_id,ip_address"},
      {17, "server.reset", "srv_id"},
      {18, "server.rescue_activate", "srv_id,srv_perform_reset"},
      {19, "server.get_possible_os_images", "srv_id"},
      {20, "server.autoreinstall", "srv_id,srv_os_id,srv_perform_reset"},
      {21, "domain.get_domain_order_details", "order_id"},
      {22, "domain.dns_create_record",
       "domain_id,dns_record_subdomain,dns_record_type,dns_record_value,dns_record_prio,dns_record_"
       "ttl"},
      {23, "domain.dns_delete_record", "dns_record_id"},
      {24, "domain.dns_update_record",
       "dns_record_id,dns_record_value,dns_record_prio,dns_record_ttl"},
      {25, "domain.dns_get_active_records", "domain_id"},
      {26, "domain.redirect_create_record",
       "domain_id,redirect_record_type,redirect_record_subdomain,redirect_record_location,"
       "redirect_record_status_code,redirect_record_title,redirect_record_description,"
       "redirect_record_author,redirect_record_keywords,redirect_record_robots,redirect_record_"
       "favicon"},
      {27, "domain.redirect_delete_record", "redirect_record_id"},
      {28, "domain.redirect_update_record",
       "redirect_record_id,redirect_record_location,redirect_record_status_code,redirect_record_"
       "title,"
       "redirect_record_description,redirect_record_author,redirect_record_keywords,"
       "redirect_record_favicon,redirect_record_robots"},
      {29, "domain.redirect_get_active_records", "domain_id"},
  };
  ASSERT_EQ(command_table().size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const command_entry& entry = command_table()[i];
    EXPECT_EQ(entry.number, expected[i].number);
    EXPECT_EQ(entry.name, expected[i].name);
    EXPECT_EQ(joined(entry.keys), expected[i].keys) << entry.name;
    EXPECT_EQ(find_command(expected[i].name), &entry);
    EXPECT_EQ(command_by_number(expected[i].number), &entry);
  }
}

TEST(command_table, names_match_exactly) {
  for (const char* name :
       {"", "server.get_details ", "Server.get_details", "server", "update_client\n"})
    EXPECT_EQ(find_command(name), nullptr) << '"' << name << '"';
  EXPECT_EQ(command_by_number(0), nullptr);
  EXPECT_EQ(command_by_number(30), nullptr);
}

}  // namespace
