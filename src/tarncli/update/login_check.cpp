#include "tarncli/update/login_check.h"

#include "common/apitypes.h"
#include "tarncli/tool_output.h"
#include "tarncli/update/version_check.h"
#include "tarncli/xmlrpc/api_client.h"
#include "tarncli/xmlrpc/xml_parse.h"

namespace {

// The login check shared by check_login and check_auth; `announce` chooses debug.check_auth.
bool run_login_check(const std::string& server_name, const std::string& login_name,
                     const std::string& password, api_client& client, bool announce) {
  if (check_client_version(true)) {
    write_line(connection_failed_text);
    return false;
  }
  serverdata entry;
  {
    const serverlist list;
    list.find_server(server_name, entry);
  }
  // An unknown server name leaves no host: there is nobody to send the login data to.
  bool ok = false;
  if (!entry.host.empty()) {
    ok = announce ? client.debug_check_auth(entry.host, entry.path, login_name, password,
                                            std::string(apitypes::client_name),
                                            std::string(apitypes::client_version))
                  : client.debug_get_api_version(entry.host, entry.path, login_name, password);
  }
  if (ok) {
    write_line("\r\nConnection successful!\r\n");
    return true;
  }
  // Only a whole answer can carry the server's fault; a cut one is a failed exchange.
  if (!client.answer_complete || !check_fault(parse_members(client.answer_body)))
    write_line(connection_failed_text);
  return false;
}

}  // namespace

bool check_login(const std::string& server_name, const std::string& login_name,
                 const std::string& password, api_client& client) {
  return run_login_check(server_name, login_name, password, client, false);
}

bool check_auth(const std::string& server_name, const std::string& login_name,
                const std::string& password, api_client& client) {
  return run_login_check(server_name, login_name, password, client, true);
}
