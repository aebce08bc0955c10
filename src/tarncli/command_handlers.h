#pragma once
// One handler per API command. Each makes the one call named after it, with its parameters in the
// order listed, and writes its layout to standard output. A handler gives false when the answer was
// a fault (then only the fault lines are written), true otherwise.

#include <string>

class TVantelApi;

// Servers: information.
bool server_list_servers(TVantelApi& client);
bool server_get_details(const std::string& srv_id, TVantelApi& client);
bool server_get_server_status(const std::string& srv_id, TVantelApi& client);
bool server_ipaddr_get_reverse(const std::string& srv_id, const std::string& ip_address,
                               TVantelApi& client);
bool server_ipv6addr_get_reverse(const std::string& srv_id, const std::string& ipv6_address,
                                 TVantelApi& client);

// Servers: changes and material for changes.
bool server_ipv6addr_set_main(const std::string& srv_id, TVantelApi& client);
bool server_ipv6addr_set_reverse(const std::string& srv_id, const std::string& ipv6_address,
                                 const std::string& reverse_entry, TVantelApi& client);
// Also writes the decoded image into the file `output_file`; throws tool_failure naming the file
// when it cannot be written.
bool server_get_traffic_graph(const std::string& srv_id, const std::string& graph_mode,
                              const std::string& graph_language, const std::string& output_file,
                              TVantelApi& client);
bool server_reset(const std::string& srv_id, TVantelApi& client);
bool server_rescue_activate(const std::string& srv_id, const std::string& srv_perform_reset,
                            TVantelApi& client);
bool server_get_possible_os_images(const std::string& srv_id, TVantelApi& client);
bool server_autoreinstall(const std::string& srv_id, const std::string& srv_os_id,
                          const std::string& srv_perform_reset, TVantelApi& client);

// Domain orders and DNS records.
bool domain_get_domain_orders(TVantelApi& client);
bool domain_get_domain_order_details(const std::string& order_id, TVantelApi& client);
bool domain_dns_get_active_records(const std::string& domain_id, TVantelApi& client);
bool domain_dns_create_record(const std::string& domain_id, const std::string& dns_record_subdomain,
                              const std::string& dns_record_type,
                              const std::string& dns_record_value,
                              const std::string& dns_record_prio, const std::string& dns_record_ttl,
                              TVantelApi& client);
bool domain_dns_update_record(const std::string& dns_record_id, const std::string& dns_record_value,
                              const std::string& dns_record_prio, const std::string& dns_record_ttl,
                              TVantelApi& client);
bool domain_dns_delete_record(const std::string& dns_record_id, TVantelApi& client);

// Redirect records. The frame fields of a record travel as one group.
struct redirect_frame_fields {
  std::string title;
  std::string description;
  std::string author;
  std::string keywords;
  std::string robots;
  std::string favicon;
};
bool domain_redirect_get_active_records(const std::string& domain_id, TVantelApi& client);
bool domain_redirect_create_record(const std::string& domain_id,
                                   const std::string& redirect_record_type,
                                   const std::string& redirect_record_subdomain,
                                   const std::string& redirect_record_location,
                                   const std::string& redirect_record_status_code,
                                   const redirect_frame_fields& frame, TVantelApi& client);
bool domain_redirect_update_record(const std::string& redirect_record_id,
                                   const std::string& redirect_record_location,
                                   const std::string& redirect_record_status_code,
                                   const redirect_frame_fields& frame, TVantelApi& client);
bool domain_redirect_delete_record(const std::string& redirect_record_id, TVantelApi& client);

// Support tickets.
bool support_get_customer_ticket_data(const std::string& ticket_limit,
                                      const std::string& ticket_status, TVantelApi& client);
bool support_get_possible_queues(TVantelApi& client);
bool support_create_ticket(const std::string& ticket_queue, const std::string& ticket_subject,
                           const std::string& ticket_content, TVantelApi& client);
