#include "common/command_table.h"

#include <array>

namespace {

using sv = std::string_view;

constexpr std::array<sv, 0> no_keys{};
constexpr std::array login_keys{sv("serv"), sv("name"), sv("pass")};
constexpr std::array ticket_list_keys{sv("ticket_limit"), sv("ticket_status")};
constexpr std::array ticket_create_keys{sv("ticket_queue"), sv("ticket_subject"),
                                        sv("ticket_content")};
constexpr std::array srv_keys{sv("srv_id")};
constexpr std::array ipv6_set_reverse_keys{sv("srv_id"), sv("ipv6_address"), sv("reverse_entry")};
constexpr std::array ipv6_get_reverse_keys{sv("srv_id"), sv("ipv6_address")};
constexpr std::array traffic_graph_keys{sv("srv_id"), sv("graph_mode"), sv("graph_language")};
constexpr std::array ip_get_reverse_keys{sv("srv_id"), sv("ip_address")};
constexpr std::array rescue_keys{sv("srv_id"), sv("srv_perform_reset")};
constexpr std::array autoreinstall_keys{sv("srv_id"), sv("srv_os_id"), sv("srv_perform_reset")};
constexpr std::array order_keys{sv("order_id")};
constexpr std::array dns_create_keys{sv("domain_id"),       sv("dns_record_subdomain"),
                                     sv("dns_record_type"), sv("dns_record_value"),
                                     sv("dns_record_prio"), sv("dns_record_ttl")};
constexpr std::array dns_record_keys{sv("dns_record_id")};
constexpr std::array dns_update_keys{sv("dns_record_id"), sv("dns_record_value"),
                                     sv("dns_record_prio"), sv("dns_record_ttl")};
constexpr std::array domain_keys{sv("domain_id")};
// The create command takes the robots value before the favicon, the update command after it.
constexpr std::array redirect_create_keys{sv("domain_id"),
                                          sv("redirect_record_type"),
                                          sv("redirect_record_subdomain"),
                                          sv("redirect_record_location"),
                                          sv("redirect_record_status_code"),
                                          sv("redirect_record_title"),
                                          sv("redirect_record_description"),
                                          sv("redirect_record_author"),
                                          sv("redirect_record_keywords"),
                                          sv("redirect_record_robots"),
                                          sv("redirect_record_favicon")};
constexpr std::array redirect_record_keys{sv("redirect_record_id")};
constexpr std::array redirect_update_keys{
    sv("redirect_record_id"),          sv("redirect_record_location"),
    sv("redirect_record_status_code"), sv("redirect_record_title"),
    sv("redirect_record_description"), sv("redirect_record_author"),
    sv("redirect_record_keywords"),    sv("redirect_record_favicon"),
    sv("redirect_record_robots")};

constexpr std::array<command_entry, 29> table{{
    {1, "update_client", no_keys},
    {2, "check_client_version", no_keys},
    {3, "check_login", login_keys},
    {4, "check_auth", login_keys},
    {5, "support.get_customer_ticket_data", ticket_list_keys},
    {6, "support.create_ticket", ticket_create_keys},
    {7, "support.get_possible_queues", no_keys},
    {8, "server.list_servers", no_keys},
    {9, "domain.get_domain_orders", no_keys},
    {10, "server.get_details", srv_keys},
    {11, "server.get_server_status", srv_keys},
    {12, "server.ipv6addr_set_main", srv_keys},
    {13, "server.ipv6addr_set_reverse", ipv6_set_reverse_keys},
    {14, "server.ipv6addr_get_reverse", ipv6_get_reverse_keys},
    {15, "server.get_traffic_graph", traffic_graph_keys},
    {16, "server.ipaddr_get_reverse", ip_get_reverse_keys},
    {17, "server.reset", srv_keys},
    {18, "server.rescue_activate", rescue_keys},
    {19, "server.get_possible_os_images", srv_keys},
    {20, "server.autoreinstall", autoreinstall_keys},
    {21, "domain.get_domain_order_details", order_keys},
    {22, "domain.dns_create_record", dns_create_keys},
    {23, "domain.dns_delete_record", dns_record_keys},
    {24, "domain.dns_update_record", dns_update_keys},
    {25, "domain.dns_get_active_records", domain_keys},
    {26, "domain.redirect_create_record", redirect_create_keys},
    {27, "domain.redirect_delete_record", redirect_record_keys},
    {28, "domain.redirect_update_record", redirect_update_keys},
    {29, "domain.redirect_get_active_records", domain_keys},
}};

}  // namespace

std::span<const command_entry> command_table() { return table; }

const command_entry* find_command(std::string_view name) {
  for (const command_entry& entry : table)
    if (entry.name == name) return &entry;
  return nullptr;
}

const command_entry* command_by_number(int number) {
  if (number < 1 || number > static_cast<int>(table.size())) return nullptr;
  return &table[static_cast<std::size_t>(number - 1)];
}
