#pragma once
// The bridge to tarncli: every load and action of tarnwick runs the tool once and reads what it
// printed. All functions here are called on the GUI thread only.
//
// Typical use by a load or action:
//
//   show_wait(this, {});
//   const tool_run run = run_tool(10, "'srv_id'=>'" + id + "';", config_options());
//   hide_wait(this);
//   if (!run.started) return;                  // the user has been told; clean-up done above
//   if (check_api_error(run.output, true)) return;
//   const QString name = get_value("server name", run.output);

#include <QByteArray>
#include <QString>

// The command name tarncli expects for a command number 1..29; empty for any other number.
//   1 update_client  2 check_client_version  3 check_login  4 check_auth
//   5 support.get_customer_ticket_data  6 support.create_ticket  7 support.get_possible_queues
//   8 server.list_servers  9 domain.get_domain_orders  10 server.get_details
//   11 server.get_server_status  12 server.ipv6addr_set_main  13 server.ipv6addr_set_reverse
//   14 server.ipv6addr_get_reverse  15 server.get_traffic_graph  16 server.ipaddr_get_reverse
//   17 server.reset  18 server.rescue_activate  19 server.get_possible_os_images
//   20 server.autoreinstall  21 domain.get_domain_order_details  22 domain.dns_create_record
//   23 domain.dns_delete_record  24 domain.dns_update_record  25 domain.dns_get_active_records
//   26 domain.redirect_create_record  27 domain.redirect_delete_record
//   28 domain.redirect_update_record  29 domain.redirect_get_active_records
[[nodiscard]] QString command_name(int command);

struct tool_run {
  // False when the tool could not be started: the user has already been shown the platform's
  // message in an error box, `output` is empty, and the caller ends its load or action there
  // (after its own clean-up, such as hide_wait).
  bool started = false;
  // The joined output: every line the tool printed as a double quote, the line, a double quote
  // and a semicolon, one after the other. Empty when the tool printed nothing.
  QString output;
};

// Runs tarncli once with the command's name, the parameter string `params` and the options string
// `options` as its three arguments (an argument vector: no shell, no quoting, so a value cannot
// split or extend the command line). Both strings use the pair syntax 'key'=>'value'; and may be
// empty. `input` is for the password of a login check only: it goes to the tool's standard input
// followed by CR LF and never onto the command line.
//
// Blocks the caller until the tool has ended and its output is collected, serving window events
// meanwhile so the wait overlay keeps moving. Runs are strictly one at a time: a run requested
// from an event handler during another run's wait (a timer, a click) starts after that run has
// handed over, runs completely, and then the outer run continues; each run gets its own output.
[[nodiscard]] tool_run run_tool(int command, const QString& params, const QString& options,
                                const QString& input = {});

// True from the moment a run has claimed the tool until its worker has handed over.
[[nodiscard]] bool tool_busy();

// The tool that run_tool starts: tarncli in tarnwick's own folder unless a path was set here
// (tests point it at a stand-in). An empty path restores the default.
void set_tool_path(const QString& path);
[[nodiscard]] QString tool_path();

// Splits the tool's output into lines (at CR LF, a lone LF or a lone CR; a line end at the very
// end adds no empty line) and joins them as described for tool_run::output. Bytes are UTF-8.
[[nodiscard]] QString join_output(const QByteArray& output);

// The value of the first line of `joined` whose label starts with `key` (case-sensitive, a
// prefix match: "code" also finds a longer label beginning with those letters): the text after
// the first ": " behind the label up to the end of that line. Empty when the key is not found.
[[nodiscard]] QString get_value(const QString& key, const QString& joined);

// Whether a typed value can be sent as a parameter value: no double quote and no apostrophe
// directly followed by a semicolon (that pair would end the value early). A lone apostrophe or
// semicolon is fine. Values the program produced itself (ids, paths) are not tested.
[[nodiscard]] bool value_allowed(const QString& text);

// What to tell the user when the field labelled `field` fails value_allowed.
[[nodiscard]] QString value_refused_message(const QString& field);

// Returns after at least `ms` milliseconds, serving window events all the while (loaders call it
// with 1 so the loading dialog is painted before their next run).
void wait_ms(int ms);
