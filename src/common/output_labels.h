#pragma once
// The labels of tarncli's text layouts, once for both programs: tarncli writes each labelled line
// from its row here, tarnwick finds the line again by the same row. A row is the start of its
// line — the label, the blanks that pad it up to the separator (": " or " : ") and the separator —
// and the answer member whose value follows. Rows of a list entry carry the entry's indent; a
// row without a member opens an entry and shows the entry's key (an order id, a record id, a
// ticket number) instead of a member.
//
// Adding a field to a layout is one row here (and one in the layout's `fields` list where it
// has one); the writer prints it and the reader finds it by that row.

#include <array>
#include <cstddef>
#include <string_view>

struct output_label {
  // The line up to its value: label, padding and separator.
  std::string_view start;
  // The answer member the line shows; empty for an entry's key line.
  std::string_view member;

  // The label without its padding and separator ("server main ip").
  [[nodiscard]] constexpr std::string_view label() const {
    std::string_view text = start.substr(0, start.size() - 2);  // ": "
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
  }
  // The number of blanks between the label and the separator's colon.
  [[nodiscard]] constexpr std::size_t padding() const { return start.size() - 2 - label().size(); }
};

// Whether a row is well formed: a label without ": " inside it, then blanks, then ": ".
[[nodiscard]] constexpr bool well_formed(const output_label& row) {
  if (row.start.size() < 3 || !row.start.ends_with(": ")) return false;
  return row.label().find(": ") == std::string_view::npos && !row.label().empty();
}

namespace labels {

// The answer's status line that opens most layouts ("status: 100").
namespace answer {
inline constexpr output_label status{"status: ", "status"};
}  // namespace answer

// A failed call: "error: <text>", for a fault the API answered followed by "code: <fault code>".
namespace failure {
inline constexpr output_label error{"error: ", {}};
inline constexpr output_label code{"code: ", {}};
}  // namespace failure

// server.list_servers: one entry per server contract, keyed by its order id.
namespace server_list {
inline constexpr output_label order_id{"order id: ", {}};
inline constexpr output_label description{"  description   : ", "order_desc"};
inline constexpr output_label server_id{"  server id     : ", "srv_id"};
inline constexpr output_label main_ip{"  server main ip: ", "srv_main_ip"};
inline constexpr output_label server_name{"  server name   : ", "srv_name"};
inline constexpr output_label status{"  status        : ", "status"};
inline constexpr std::array fields{description, server_id, main_ip, server_name, status};
}  // namespace server_list

// server.get_details: one line per detail of the server.
namespace server_details {
inline constexpr output_label order_number{"order number    : ", "order_no"};
inline constexpr output_label description{"description     : ", "order_desc"};
inline constexpr output_label server_id{"server id       : ", "srv_id"};
inline constexpr output_label main_ip{"server main ip  : ", "srv_main_ip"};
inline constexpr output_label server_name{"server name     : ", "srv_name"};
inline constexpr output_label netmask{"netmask         : ", "srv_netmask"};
inline constexpr output_label broadcast{"broadcast addr. : ", "srv_broadcast"};
inline constexpr output_label gateway{"gateway         : ", "srv_gateway"};
inline constexpr output_label status{"status          : ", "srv_status"};
// The server's initial administrator password, for its owner only.
inline constexpr output_label default_password{"default password: ", "srv_default_pw"};
inline constexpr output_label mac{"MAC address     : ", "srv_mac"};
inline constexpr output_label mac2{"MAC (device 2)  : ", "srv_mac2"};
inline constexpr output_label processor{"processor       : ", "srv_cpu"};
inline constexpr output_label cores{"number of cores : ", "srv_cpu_cores"};
inline constexpr output_label clock_mhz{"clock rate (MHz): ", "srv_cpu_mhz"};
inline constexpr output_label cpu_64bit{"64bit support   : ", "srv_64bit_support"};
inline constexpr output_label ram_type{"RAM type        : ", "srv_ram_type"};
inline constexpr output_label ram_size{"RAM size        : ", "srv_ram_size"};
inline constexpr output_label hdd_type{"HDD type        : ", "srv_hdd_type"};
inline constexpr output_label hdd_size{"HDD size        : ", "srv_hdd_size"};
inline constexpr output_label hdd_count{"HDD count       : ", "srv_hdd_count"};
inline constexpr output_label hw_raid{"HW raid support : ", "srv_has_hwraid"};
inline constexpr output_label hw_raid_level{"HW raid level   : ", "srv_hwraid_level"};
inline constexpr output_label os_id{"OS ID           : ", "srv_os_id"};
inline constexpr output_label os_name{"OS name         : ", "srv_os_name"};
inline constexpr output_label os_64bit{"OS 64bit support: ", "srv_os_is_64bit"};
inline constexpr output_label ipv6_gateway{"ipv6 gateway    : ", "srv_main_ipv6_gateway"};
inline constexpr output_label main_ipv6{"server main ipv6: ", "srv_main_ipv6"};
// In output order.
inline constexpr std::array fields{
    order_number, description, server_id,    main_ip,          server_name,   netmask,
    broadcast,    gateway,     status,       default_password, mac,           mac2,
    processor,    cores,       clock_mhz,    cpu_64bit,        ram_type,      ram_size,
    hdd_type,     hdd_size,    hdd_count,    hw_raid,          hw_raid_level, os_id,
    os_name,      os_64bit,    ipv6_gateway, main_ipv6};
}  // namespace server_details

// server.get_server_status: three blocks (server load, server connected, server on), each with
// a message and a code.
namespace server_status {
inline constexpr output_label message{"  message: ", "message"};
inline constexpr output_label code{"  code: ", "code"};
}  // namespace server_status

// server.ipaddr_get_reverse: the reverse entry of an IPv4 address.
namespace ip_reverse {
inline constexpr output_label ip_address{"ip_address      : ", "ip_address"};
inline constexpr output_label reverse_entry{"reverse entry   : ", "ptr_reverse_record"};
inline constexpr output_label status{"status          : ", "status"};
inline constexpr std::array fields{ip_address, reverse_entry, status};
}  // namespace ip_reverse

// server.ipv6addr_get_reverse and server.ipv6addr_set_reverse: the reverse entry of an IPv6
// address.
namespace ipv6_reverse {
inline constexpr output_label ipv6_address{"ipv6_address    : ", "ipv6_address"};
inline constexpr output_label reverse_entry{"reverse entry   : ", "reverse_entry"};
inline constexpr output_label status{"status          : ", "status"};
inline constexpr std::array fields{ipv6_address, reverse_entry, status};
}  // namespace ipv6_reverse

// server.ipv6addr_set_main: the main IPv6 address the provider chose.
namespace ipv6_main {
inline constexpr output_label ipv6_address{"ipv6 address    : ", "srv_main_ipv6"};
inline constexpr output_label status{"status          : ", "status"};
inline constexpr std::array fields{ipv6_address, status};
}  // namespace ipv6_main

// server.get_possible_os_images: one entry per installable image, keyed by its OS id.
namespace os_images {
inline constexpr output_label os_id{"OS ID: ", {}};
inline constexpr output_label name{"  name          : ", "os_name"};
inline constexpr output_label is_64bit{"  64bit support : ", "os_is_64bit"};
inline constexpr output_label raid_level{"  raidlevel     : ", "os_raidlevel"};
inline constexpr output_label status{"  status        : ", "os_status"};
inline constexpr std::array fields{name, is_64bit, raid_level, status};
}  // namespace os_images

// domain.get_domain_orders: one entry per domain order, keyed by its order id.
namespace domain_list {
inline constexpr output_label order_id{"order id: ", {}};
inline constexpr output_label domain_id{"  domain id       : ", "domain_id"};
inline constexpr output_label domain_name{"  domain name     : ", "domain_name"};
inline constexpr output_label domain_name_idn{"  domain name idn : ", "domain_name_idn"};
inline constexpr output_label status{"  status          : ", "order_status"};
inline constexpr output_label feature_redirect{"  feature redirect: ", "feature_redirect"};
inline constexpr output_label feature_dns{"  feature dns     : ", "feature_dns"};
inline constexpr std::array fields{domain_id, domain_name,      domain_name_idn,
                                   status,    feature_redirect, feature_dns};
}  // namespace domain_list

// domain.get_domain_order_details: the order's lines, then the redirect record types and one
// block per DNS record type (its line, "  <type> : ", carries the type's name as its label).
namespace domain_details {
inline constexpr output_label order_status{"order status            : ", "order_status"};
inline constexpr output_label domain_name{"domain name             : ", "domain_name"};
inline constexpr output_label domain_name_idn{"domain name idn         : ", "domain_name_idn"};
inline constexpr output_label domain_id{"domain id               : ", "domain_id"};
inline constexpr output_label redirect_free{"redirect record free    : ", "redirect_record_free"};
inline constexpr output_label redirect_max{"redirect record max     : ", "redirect_record_max"};
inline constexpr output_label redirect_wildcard{"redirect record wildcard: ",
                                                "redirect_record_wildcard"};
inline constexpr output_label redirect_used{"redirect record used    : ", "redirect_record_used"};
inline constexpr std::array fields{order_status,  domain_name,  domain_name_idn,   domain_id,
                                   redirect_free, redirect_max, redirect_wildcard, redirect_used};
inline constexpr output_label redirect_types{"redirect record type    : ", "redirect_record_type"};
inline constexpr output_label frameredirect{"  frameredirect : ", "frameredirect"};
inline constexpr output_label headerredirect{"  headerredirect: ", "headerredirect"};
inline constexpr output_label dns_types{"dns record type         : ", "dns_record_type"};
inline constexpr output_label dns_record_max{"    dns record max  : ", "dns_record_max"};
inline constexpr output_label dns_record_used{"    dns record used : ", "dns_record_used"};
inline constexpr output_label dns_record_free{"    dns record free : ", "dns_record_free"};
}  // namespace domain_details

// domain.dns_get_active_records: one entry per DNS record, keyed by its record id.
namespace dns_records {
inline constexpr output_label id{"dns record id: ", {}};
inline constexpr output_label type{"  dns record type   : ", "dns_record_type"};
inline constexpr output_label name{"  dns record name   : ", "dns_record_name"};
inline constexpr output_label priority{"  dns record prio   : ", "dns_record_prio"};
inline constexpr output_label ttl{"  dns record ttl    : ", "dns_record_ttl"};
inline constexpr output_label content{"  dns record content: ", "dns_record_content"};
inline constexpr std::array fields{type, name, priority, ttl, content};
}  // namespace dns_records

// domain.dns_create_record: the new record's id.
namespace dns_created {
inline constexpr output_label id{"dns record id : ", "dns_record_id"};
}  // namespace dns_created

// domain.redirect_get_active_records: one entry per web redirect, keyed by its record id.
namespace redirect_records {
inline constexpr output_label id{"redirect record id: ", {}};
inline constexpr output_label type{"  type       : ", "redirect_record_type"};
inline constexpr output_label status_code{"  status code: ", "redirect_record_status_code"};
inline constexpr output_label name{"  name       : ", "redirect_record_name"};
inline constexpr output_label location{"  location   : ", "redirect_record_location"};
inline constexpr output_label title{"  title      : ", "redirect_record_title"};
inline constexpr output_label description{"  description: ", "redirect_record_description"};
inline constexpr output_label author{"  author     : ", "redirect_record_author"};
inline constexpr output_label keywords{"  keywords   : ", "redirect_record_keywords"};
inline constexpr output_label robots{"  robots     : ", "redirect_record_robots"};
inline constexpr output_label favicon{"  favicon    : ", "redirect_record_favicon"};
inline constexpr std::array fields{type,        status_code, name,     location, title,
                                   description, author,      keywords, robots,   favicon};
}  // namespace redirect_records

// domain.redirect_create_record: the new record's id.
namespace redirect_created {
inline constexpr output_label id{"redirect record id: ", "redirect_record_id"};
}  // namespace redirect_created

// support.get_customer_ticket_data: one entry per ticket, keyed by its ticket number.
namespace tickets {
inline constexpr output_label number{"ticket#: ", {}};
inline constexpr output_label status{"  status   : ", "status_message"};
inline constexpr output_label status_id{"  status id: ", "status_id"};
inline constexpr output_label changed{"  changed  : ", "changed"};
inline constexpr output_label created{"  created  : ", "created"};
inline constexpr output_label subject{"  subject  : ", "subject"};
inline constexpr output_label queue{"  queue    : ", "queue"};
inline constexpr output_label queue_id{"  queue id : ", "queue_id"};
inline constexpr std::array fields{status, status_id, changed, created, subject, queue, queue_id};
}  // namespace tickets

// support.get_possible_queues: one entry per queue, keyed by its queue id.
namespace queues {
inline constexpr output_label id{"queue id: ", {}};
inline constexpr output_label caption{"  caption : ", "caption"};
}  // namespace queues

// support.create_ticket: the new ticket's number.
namespace ticket_created {
inline constexpr output_label number{"ticketnumber: ", "ticketnumber"};
}  // namespace ticket_created

}  // namespace labels
