#pragma once
// The commands of tarncli, numbered the same way in both programs. This list is the one place that
// names them: each row gives the number, the command name (for the API commands, number 5 and
// every later one, also the XML-RPC method), the function of tarncli that runs the command, and the
// keys of the parameter string whose values it takes, in order. The command table
// (common/command_table.h) and tarncli's dispatch are both made from it; the GUI reads only the
// table and never sees the functions.
//
// TARN_COMMAND(number, name, handler, keys...)
//
// The create command of redirect records takes the robots value before the favicon, the update
// command after it.

// clang-format off
#define TARN_COMMANDS(TARN_COMMAND)                                                               \
  TARN_COMMAND(1, "update_client", run_update_client)                                             \
  TARN_COMMAND(2, "check_client_version", run_check_client_version)                               \
  TARN_COMMAND(3, "check_login", run_check_login, "serv", "name", "pass")                         \
  TARN_COMMAND(4, "check_auth", run_check_auth, "serv", "name", "pass")                           \
  TARN_COMMAND(5, "support.get_customer_ticket_data", support_get_customer_ticket_data,           \
               "ticket_limit", "ticket_status")                                                   \
  TARN_COMMAND(6, "support.create_ticket", support_create_ticket, "ticket_queue",                 \
               "ticket_subject", "ticket_content")                                                \
  TARN_COMMAND(7, "support.get_possible_queues", support_get_possible_queues)                     \
  TARN_COMMAND(8, "server.list_servers", server_list_servers)                                     \
  TARN_COMMAND(9, "domain.get_domain_orders", domain_get_domain_orders)                           \
  TARN_COMMAND(10, "server.get_details", server_get_details, "srv_id")                            \
  TARN_COMMAND(11, "server.get_server_status", server_get_server_status, "srv_id")                \
  TARN_COMMAND(12, "server.ipv6addr_set_main", server_ipv6addr_set_main, "srv_id")                \
  TARN_COMMAND(13, "server.ipv6addr_set_reverse", server_ipv6addr_set_reverse, "srv_id",          \
               "ipv6_address", "reverse_entry")                                                   \
  TARN_COMMAND(14, "server.ipv6addr_get_reverse", server_ipv6addr_get_reverse, "srv_id",          \
               "ipv6_address")                                                                    \
  TARN_COMMAND(15, "server.get_traffic_graph", server_get_traffic_graph, "srv_id", "graph_mode",  \
               "graph_language")                                                                  \
  TARN_COMMAND(16, "server.ipaddr_get_reverse", server_ipaddr_get_reverse, "srv_id",              \
               "ip_address")                                                                      \
  TARN_COMMAND(17, "server.reset", server_reset, "srv_id")                                        \
  TARN_COMMAND(18, "server.rescue_activate", server_rescue_activate, "srv_id",                    \
               "srv_perform_reset")                                                               \
  TARN_COMMAND(19, "server.get_possible_os_images", server_get_possible_os_images, "srv_id")      \
  TARN_COMMAND(20, "server.autoreinstall", server_autoreinstall, "srv_id", "srv_os_id",           \
               "srv_perform_reset")                                                               \
  TARN_COMMAND(21, "domain.get_domain_order_details", domain_get_domain_order_details,            \
               "order_id")                                                                        \
  TARN_COMMAND(22, "domain.dns_create_record", domain_dns_create_record, "domain_id",             \
               "dns_record_subdomain", "dns_record_type", "dns_record_value", "dns_record_prio",  \
               "dns_record_ttl")                                                                  \
  TARN_COMMAND(23, "domain.dns_delete_record", domain_dns_delete_record, "dns_record_id")         \
  TARN_COMMAND(24, "domain.dns_update_record", domain_dns_update_record, "dns_record_id",         \
               "dns_record_value", "dns_record_prio", "dns_record_ttl")                           \
  TARN_COMMAND(25, "domain.dns_get_active_records", domain_dns_get_active_records, "domain_id")   \
  TARN_COMMAND(26, "domain.redirect_create_record", domain_redirect_create_record, "domain_id",   \
               "redirect_record_type", "redirect_record_subdomain", "redirect_record_location",   \
               "redirect_record_status_code", "redirect_record_title",                            \
               "redirect_record_description", "redirect_record_author",                           \
               "redirect_record_keywords", "redirect_record_robots", "redirect_record_favicon")   \
  TARN_COMMAND(27, "domain.redirect_delete_record", domain_redirect_delete_record,               \
               "redirect_record_id")                                                              \
  TARN_COMMAND(28, "domain.redirect_update_record", domain_redirect_update_record,               \
               "redirect_record_id", "redirect_record_location", "redirect_record_status_code",   \
               "redirect_record_title", "redirect_record_description", "redirect_record_author",  \
               "redirect_record_keywords", "redirect_record_favicon", "redirect_record_robots")   \
  TARN_COMMAND(29, "domain.redirect_get_active_records", domain_redirect_get_active_records,     \
               "domain_id")
// clang-format on
