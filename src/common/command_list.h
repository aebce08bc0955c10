#pragma once
// The commands of tarncli, numbered the same way in both programs. This list is the one place that
// names them: each row gives the number, the command name (for the API commands 5 to 29 also the
// XML-RPC method), the function of tarncli that runs the command (its name, for the API commands,
// also names the command's number for the GUI: command_number::server_get_details), whether it
// changes anything at the provider (read or change), what it does, the labels of its text layout,
// the shape of its JSON document, and the keys of the parameter string whose values it takes and
// sends, in order. What a key means and which values it takes is said once per key, in the key
// table of common/command_table.cpp. The command table (common/command_table.h), tarncli's
// dispatch, its help, manual page and shell completions are all made from this list.
//
// TARN_COMMAND(number, name, handler, mark, summary, layout, answer, keys...)
//
// The create command of redirect records takes the robots value before the favicon, the update
// command after it.

// clang-format off
#define TARN_COMMANDS(TARN_COMMAND)                                                               \
  TARN_COMMAND(1, "update_client", run_update_client, change,                                     \
               "Checks the published client version and, when it is newer, downloads the setup "  \
               "program, verifies its signature and starts it.",                                  \
               "\"Downloading new Files...\", \"Executing update\", or an \"error: \" line",        \
               "")                                                                                \
  TARN_COMMAND(2, "check_client_version", run_check_client_version, read,                         \
               "Compares this client's version with the published one.",                          \
               "\"Current version : \", \"Latest version  : \", then \"No update needed.\" or "     \
               "\"Current Version is outdated!\"",                                                \
               "")                                                                                \
  TARN_COMMAND(3, "check_login", run_check_login, read,                                           \
               "Checks the client version, then logs in with the given login data (the password " \
               "from the first line of standard input when there is no 'pass' key).",             \
               "\"Connection successful!\", or the fault lines \"error: \" and \"code: \"",       \
               "", "serv", "name", "pass")                                                        \
  TARN_COMMAND(4, "check_auth", run_check_auth, read,                                             \
               "Like check_login, and also tells the API the client's name and version.",         \
               "\"Connection successful!\", or the fault lines \"error: \" and \"code: \"",       \
               "", "serv", "name", "pass")                                                        \
  TARN_COMMAND(5, "support.get_customer_ticket_data", support_get_customer_ticket_data, read,     \
               "Lists the customer's support tickets, newest first.",                             \
               "\"tickets:\", per ticket \"ticket#: \", \"  status   : \", \"  status id: \", "     \
               "\"  changed  : \", \"  created  : \", \"  subject  : \", \"  queue    : \", "         \
               "\"  queue id : \"",                                                               \
               "{\"status\", \"tickets\": {TICKET_NUMBER: {\"status_message\", \"status_id\", "      \
               "\"changed\", \"created\", \"subject\", \"queue\", \"queue_id\"}}}",                   \
               "ticket_limit", "ticket_status")                                                   \
  TARN_COMMAND(6, "support.create_ticket", support_create_ticket, change,                         \
               "Opens a new support ticket.",                                                     \
               "\"status: \", \"ticketnumber: \"",                                                \
               "{\"status\", \"ticketnumber\"}",                                                  \
               "ticket_queue", "ticket_subject", "ticket_content")                                \
  TARN_COMMAND(7, "support.get_possible_queues", support_get_possible_queues, read,               \
               "Lists the support queues a ticket can be opened in.",                             \
               "\"status: \", \"queues:\", per queue \"queue id: \", \"  caption : \"",              \
               "{\"status\", \"queues\": {QUEUE_ID: {\"caption\"}}}")                             \
  TARN_COMMAND(8, "server.list_servers", server_list_servers, read,                               \
               "Lists the customer's server contracts.",                                          \
               "\"status: \", \"server list\", per server \"order id: \", \"  description   : \", " \
               "\"  server id     : \", \"  server main ip: \", \"  server name   : \", "           \
               "\"  status        : \"",                                                          \
               "{\"status\", \"server_list_data\": {ORDER_ID: {\"order_desc\", \"srv_id\", "         \
               "\"srv_main_ip\", \"srv_name\", \"status\"}}}")                                    \
  TARN_COMMAND(9, "domain.get_domain_orders", domain_get_domain_orders, read,                     \
               "Lists the customer's domain orders.",                                             \
               "\"status: \", \"domain list\", per order \"order id: \", \"  domain id       : \", " \
               "\"  domain name     : \", \"  domain name idn : \", \"  status          : \", "     \
               "\"  feature redirect: \", \"  feature dns     : \"",                              \
               "{\"status\", \"domain_orders\": {ORDER_ID: {\"domain_id\", \"domain_name\", "        \
               "\"domain_name_idn\", \"order_status\", \"feature_redirect\", \"feature_dns\"}}}")  \
  TARN_COMMAND(10, "server.get_details", server_get_details, read,                                \
               "Shows one server's details: addresses, hardware, operating system and its "      \
               "initial password.",                                                               \
               "\"status: \", \"details of server \", \"order number    : \" ... "                 \
               "\"server main ipv6: \" (28 labelled lines)",                                      \
               "{\"status\", \"server_details\": {\"order_no\", \"srv_id\", \"srv_main_ip\", ...}}",  \
               "srv_id")                                                                          \
  TARN_COMMAND(11, "server.get_server_status", server_get_server_status, read,                    \
               "Shows whether a server is on, connected and under load.",                         \
               "\"status: \", \"server load\", \"server connected\", \"server on\", each with "     \
               "\"  message: \" and \"  code: \"",                                                \
               "{\"status\", \"server_load\": {\"message\", \"code\"}, \"server_connected\": {...}, " \
               "\"server_on\": {...}}",                                                           \
               "srv_id")                                                                          \
  TARN_COMMAND(12, "server.ipv6addr_set_main", server_ipv6addr_set_main, change,                  \
               "Gives a server its main IPv6 address.",                                           \
               "\"ipv6 address    : \", \"status          : \"",                                  \
               "{\"status\", \"srv_main_ipv6\"}",                                                 \
               "srv_id")                                                                          \
  TARN_COMMAND(13, "server.ipv6addr_set_reverse", server_ipv6addr_set_reverse, change,            \
               "Sets the reverse entry (PTR) of one of a server's IPv6 addresses.",               \
               "\"ipv6_address    : \", \"reverse entry   : \", \"status          : \"",           \
               "{\"status\", \"ipv6_address\", \"reverse_entry\"}",                               \
               "srv_id", "ipv6_address", "reverse_entry")                                         \
  TARN_COMMAND(14, "server.ipv6addr_get_reverse", server_ipv6addr_get_reverse, read,              \
               "Shows the reverse entry (PTR) of one of a server's IPv6 addresses.",              \
               "\"ipv6_address    : \", \"reverse entry   : \", \"status          : \"",           \
               "{\"status\", \"ipv6_address\", \"reverse_entry\"}",                               \
               "srv_id", "ipv6_address")                                                          \
  TARN_COMMAND(15, "server.get_traffic_graph", server_get_traffic_graph, read,                    \
               "Fetches a server's traffic graph and writes the image into the file named by "   \
               "the option output_file.",                                                         \
               "\"status: \" (the image goes to output_file)",                                    \
               "{\"status\", \"traffic_graph\"} (the image also goes to output_file)",            \
               "srv_id", "graph_mode", "graph_language")                                          \
  TARN_COMMAND(16, "server.ipaddr_get_reverse", server_ipaddr_get_reverse, read,                  \
               "Shows the reverse entry (PTR) of one of a server's IPv4 addresses.",              \
               "\"ip_address      : \", \"reverse entry   : \", \"status          : \"",           \
               "{\"status\", \"ip_address\", \"ptr_reverse_record\"}",                            \
               "srv_id", "ip_address")                                                            \
  TARN_COMMAND(17, "server.reset", server_reset, change,                                          \
               "Resets a server the hard way (power off and on).",                                \
               "\"status: \"",                                                                    \
               "{\"status\"}",                                                                    \
               "srv_id")                                                                          \
  TARN_COMMAND(18, "server.rescue_activate", server_rescue_activate, change,                      \
               "Starts a server's rescue system at its next start, or at once with a reset.",     \
               "\"status: \"",                                                                    \
               "{\"status\", ...}",                                                               \
               "srv_id", "srv_perform_reset")                                                     \
  TARN_COMMAND(19, "server.get_possible_os_images", server_get_possible_os_images, read,          \
               "Lists the operating system images a server can be re-installed with.",           \
               "\"status: \", \"possible os images\", per image \"OS ID: \", "                     \
               "\"  name          : \", \"  64bit support : \", \"  raidlevel     : \", "         \
               "\"  status        : \"",                                                          \
               "{\"status\", \"os_images_asoc_array\": {OS_ID: {\"os_name\", \"os_is_64bit\", "     \
               "\"os_raidlevel\", \"os_status\"}}}",                                              \
               "srv_id")                                                                          \
  TARN_COMMAND(20, "server.autoreinstall", server_autoreinstall, change,                          \
               "Re-installs a server with an operating system image; everything on it is lost.",  \
               "\"status: \"",                                                                    \
               "{\"status\", ...}",                                                               \
               "srv_id", "srv_os_id", "srv_perform_reset")                                        \
  TARN_COMMAND(21, "domain.get_domain_order_details", domain_get_domain_order_details, read,      \
               "Shows one domain order: its domain and the quotas of redirect and DNS records.",  \
               "\"status: \", \"details of order \", \"order status            : \" ... "          \
               "\"redirect record type    : \", \"dns record type         : \" with max, used "    \
               "and free per type",                                                               \
               "{\"status\", \"domain_order_details\": {ORDER_ID: {\"order_status\", "               \
               "\"domain_name\", ..., \"redirect_record_type\": {...}, \"dns_record_type\": {...}}}}", \
               "order_id")                                                                        \
  TARN_COMMAND(22, "domain.dns_create_record", domain_dns_create_record, change,                  \
               "Creates a DNS record of a domain.",                                               \
               "\"status: \", \"dns record id : \"",                                              \
               "{\"status\", \"dns_record_id\"}",                                                 \
               "domain_id", "dns_record_subdomain", "dns_record_type", "dns_record_value",        \
               "dns_record_prio", "dns_record_ttl")                                               \
  TARN_COMMAND(23, "domain.dns_delete_record", domain_dns_delete_record, change,                  \
               "Deletes a DNS record.",                                                           \
               "\"status: \"",                                                                    \
               "{\"status\"}",                                                                    \
               "dns_record_id")                                                                   \
  TARN_COMMAND(24, "domain.dns_update_record", domain_dns_update_record, change,                  \
               "Changes the value, priority and time to live of a DNS record.",                   \
               "\"status: \"",                                                                    \
               "{\"status\"}",                                                                    \
               "dns_record_id", "dns_record_value", "dns_record_prio", "dns_record_ttl")          \
  TARN_COMMAND(25, "domain.dns_get_active_records", domain_dns_get_active_records, read,          \
               "Lists the DNS records of a domain.",                                              \
               "\"status: \", \"active dns records\", per record \"dns record id: \", "            \
               "\"  dns record type   : \", \"  dns record name   : \", \"  dns record prio   : \", " \
               "\"  dns record ttl    : \", \"  dns record content: \"",                          \
               "{\"status\", \"dns_records\": {RECORD_ID: {\"dns_record_type\", "                    \
               "\"dns_record_name\", \"dns_record_prio\", \"dns_record_ttl\", "                      \
               "\"dns_record_content\"}}}",                                                       \
               "domain_id")                                                                       \
  TARN_COMMAND(26, "domain.redirect_create_record", domain_redirect_create_record, change,        \
               "Creates a web redirect of a domain: a header redirect (HTTP status code) or a "   \
               "frame redirect (a page of its own with title and meta tags).",                    \
               "\"status: \", \"redirect record id: \"",                                          \
               "{\"status\", \"redirect_record_id\"}",                                            \
               "domain_id", "redirect_record_type", "redirect_record_subdomain",                  \
               "redirect_record_location", "redirect_record_status_code", "redirect_record_title", \
               "redirect_record_description", "redirect_record_author",                           \
               "redirect_record_keywords", "redirect_record_robots", "redirect_record_favicon")   \
  TARN_COMMAND(27, "domain.redirect_delete_record", domain_redirect_delete_record, change,        \
               "Deletes a web redirect.",                                                         \
               "\"status: \"",                                                                    \
               "{\"status\"}",                                                                    \
               "redirect_record_id")                                                              \
  TARN_COMMAND(28, "domain.redirect_update_record", domain_redirect_update_record, change,        \
               "Changes a web redirect (not its type or subdomain).",                             \
               "\"status: \"",                                                                    \
               "{\"status\"}",                                                                    \
               "redirect_record_id", "redirect_record_location", "redirect_record_status_code",   \
               "redirect_record_title", "redirect_record_description", "redirect_record_author",  \
               "redirect_record_keywords", "redirect_record_favicon", "redirect_record_robots")   \
  TARN_COMMAND(29, "domain.redirect_get_active_records", domain_redirect_get_active_records, read, \
               "Lists the web redirects of a domain.",                                            \
               "\"status: \", \"active redirect records\", per record \"redirect record id: \", "  \
               "\"  type       : \", \"  status code: \", \"  name       : \", "                  \
               "\"  location   : \", \"  title      : \", \"  description: \", "                  \
               "\"  author     : \", \"  keywords   : \", \"  robots     : \", \"  favicon    : \"", \
               "{\"status\", \"redirect_records\": {RECORD_ID: {\"redirect_record_type\", "          \
               "\"redirect_record_status_code\", \"redirect_record_name\", ...}}}",               \
               "domain_id")
// clang-format on
