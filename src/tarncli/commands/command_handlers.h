#pragma once
// One function per API command, named in the one command list (common/command_list.h). Each takes
// its values by key from the call, makes the one call named after it, and writes its layout to
// standard output. It gives false when there is no answer to show (the exchange failed, the answer
// could not be read, or it was a fault: then only those lines are written), true otherwise.

#include <string>

#include "tarncli/commands/command_call.h"

// Servers: information.
bool server_list_servers(const command_call& call);
bool server_get_details(const command_call& call);
bool server_get_server_status(const command_call& call);
bool server_ipaddr_get_reverse(const command_call& call);
bool server_ipv6addr_get_reverse(const command_call& call);

// Servers: changes and material for changes.
bool server_ipv6addr_set_main(const command_call& call);
bool server_ipv6addr_set_reverse(const command_call& call);
// Also writes the decoded image into the file of the call's output path; throws tool_failure naming
// the file when it cannot be written.
bool server_get_traffic_graph(const command_call& call);
bool server_reset(const command_call& call);
bool server_rescue_activate(const command_call& call);
bool server_get_possible_os_images(const command_call& call);
bool server_autoreinstall(const command_call& call);

// Domain orders and DNS records.
bool domain_get_domain_orders(const command_call& call);
bool domain_get_domain_order_details(const command_call& call);
bool domain_dns_get_active_records(const command_call& call);
bool domain_dns_create_record(const command_call& call);
bool domain_dns_update_record(const command_call& call);
bool domain_dns_delete_record(const command_call& call);

// Redirect records.
bool domain_redirect_get_active_records(const command_call& call);
bool domain_redirect_create_record(const command_call& call);
bool domain_redirect_update_record(const command_call& call);
bool domain_redirect_delete_record(const command_call& call);

// Support tickets.
bool support_get_customer_ticket_data(const command_call& call);
bool support_get_possible_queues(const command_call& call);
bool support_create_ticket(const command_call& call);
