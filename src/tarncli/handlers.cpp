/*
 * Routes a command number to its handler, spreading the list of values over the handler's
 * parameters by position. Each handler gets the caller's client, and its result is passed straight
 * back. As the values are plain strings picked by index, a change to a command's key order in the
 * table must be made here too, or values reach the wrong parameters without a compile error.
 */
#include "tarncli/handlers.h"

#include "tarncli/command_handlers.h"

bool run_api_command(int number, const std::vector<std::string>& values,
                     const std::string& output_path, TVantelApi& client) {
  // The command values in the order of the command table; a value the caller did not hand over
  // reads as empty text, as a key missing from the parameter string does.
  static const std::string empty;
  // Returning a reference needs an object that outlives the call, which is why `empty` is static.
  // With two values given, case 6 gets an empty third one.
  auto v = [&values](std::size_t index) -> const std::string& {
    return index < values.size() ? values[index] : empty;
  };
  switch (number) {
    case 5:
      return support_get_customer_ticket_data(v(0), v(1), client);
    case 6:
      return support_create_ticket(v(0), v(1), v(2), client);
    case 7:
      return support_get_possible_queues(client);
    case 8:
      return server_list_servers(client);
    case 9:
      return domain_get_domain_orders(client);
    case 10:
      return server_get_details(v(0), client);
    case 11:
      return server_get_server_status(v(0), client);
    case 12:
      return server_ipv6addr_set_main(v(0), client);
    case 13:
      return server_ipv6addr_set_reverse(v(0), v(1), v(2), client);
    case 14:
      return server_ipv6addr_get_reverse(v(0), v(1), client);
    case 15:
      // The one case that uses `output_path`; dispatch refuses the command before this point when
      // the path is empty.
      return server_get_traffic_graph(v(0), v(1), v(2), output_path, client);
    case 16:
      return server_ipaddr_get_reverse(v(0), v(1), client);
    case 17:
      return server_reset(v(0), client);
    case 18:
      return server_rescue_activate(v(0), v(1), client);
    case 19:
      return server_get_possible_os_images(v(0), client);
    case 20:
      return server_autoreinstall(v(0), v(1), v(2), client);
    case 21:
      return domain_get_domain_order_details(v(0), client);
    case 22:
      return domain_dns_create_record(v(0), v(1), v(2), v(3), v(4), v(5), client);
    case 23:
      return domain_dns_delete_record(v(0), client);
    case 24:
      return domain_dns_update_record(v(0), v(1), v(2), v(3), client);
    case 25:
      return domain_dns_get_active_records(v(0), client);
    case 26:  // domain_id, type, subdomain, location, status code, title, description, author,
              // keywords, robots, favicon
      return domain_redirect_create_record(v(0), v(1), v(2), v(3), v(4),
                                           {.title = v(5),
                                            .description = v(6),
                                            .author = v(7),
                                            .keywords = v(8),
                                            .robots = v(9),
                                            .favicon = v(10)},
                                           client);
    case 27:
      return domain_redirect_delete_record(v(0), client);
    case 28:  // id, location, status code, title, description, author, keywords, favicon, robots
      // Designated initialisers must follow the members' declaration order, so robots comes before
      // favicon although the keys list favicon first: index 8 is read before 7. There is no type
      // or subdomain here, so title sits at 3 rather than 5.
      return domain_redirect_update_record(v(0), v(1), v(2),
                                           {.title = v(3),
                                            .description = v(4),
                                            .author = v(5),
                                            .keywords = v(6),
                                            .robots = v(8),
                                            .favicon = v(7)},
                                           client);
    case 29:
      return domain_redirect_get_active_records(v(0), client);
    default:
      // Numbers outside 5 to 29 end here, with no handler called.
      return false;
  }
}
