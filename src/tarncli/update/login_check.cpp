#include "tarncli/update/login_check.h"

#include "common/apitypes.h"
#include "tarncli/commands/api_call.h"
#include "tarncli/net/api_connection.h"
#include "tarncli/net/diagnostics.h"
#include "tarncli/run_output.h"
#include "tarncli/tool_output.h"
#include "tarncli/update/version_check.h"
#include "tarncli/xmlrpc/api_client.h"
#include "tarncli/xmlrpc/xml_parse.h"

namespace {

// The login check shared by check_login and check_auth; `announce` chooses debug.check_auth.
bool run_login_check(const std::string& server_name, const std::string& login_name,
                     const std::string& password, api_client& client, bool announce) {
  serverdata entry;
  {
    const serverlist list;
    list.find_server(server_name, entry);
  }
  // The API connection's round trips of TCP and TLS overlap the version file's. No byte of a
  // request goes out before the gate has passed; a failed gate closes the connection unused.
  if (client.connection && !entry.host.empty())
    client.connection->open_ahead(entry.host, api_client::answer_wait_ms,
                                  client.change_after_login);
  const client_version version =
      client.version_gate_passed ? client_version::current : check_client_version(true);
  if (version != client_version::current) {
    if (client.connection) client.connection->close();
    if (version == client_version::outdated)
      note_failure_cause("this client is outdated; tarncli update_client installs the new one");
    report_failure_with_reason(connection_failed_text);
    return false;
  }
  if (entry.host.empty()) note_failure_cause("no API server named \"" + server_name + "\"");
  // An unknown server name leaves no host: there is nobody to send the login data to.
  bool ok = false;
  if (!entry.host.empty()) {
    ok = announce ? client.debug_check_auth(entry.host, entry.path, login_name, password,
                                            std::string(apitypes::client_name),
                                            std::string(apitypes::client_version))
                  : client.debug_get_api_version(entry.host, entry.path, login_name, password);
  }
  if (ok) {
    write_login_success();
    return true;
  }
  // Only a whole answer can carry the server's fault; a cut one is a failed exchange.
  if (!client.answer_complete || !report_answer_fault(parse_members(client.answer_body))) {
    if (client.answer_complete && !failure_cause_known())
      note_failure_cause("the login answer from " + entry.host + " holds no status 100");
    report_failure_with_reason(connection_failed_text);
  }
  return false;
}

}  // namespace

// Written in the text form only: a JSON document has no login lines.
void write_login_success() { write_text_form_line(login_success_text); }

bool check_login(const std::string& server_name, const std::string& login_name,
                 const std::string& password, api_client& client) {
  return run_login_check(server_name, login_name, password, client, false);
}

bool check_auth(const std::string& server_name, const std::string& login_name,
                const std::string& password, api_client& client) {
  return run_login_check(server_name, login_name, password, client, true);
}
