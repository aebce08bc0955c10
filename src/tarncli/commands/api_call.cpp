#include "tarncli/commands/api_call.h"

#include <string>

#include "tarncli/tool_output.h"
#include "tarncli/xmlrpc/api_client.h"

std::optional<member> call_api(api_client& client, std::string_view method,
                               const std::vector<api_param>& params) {
  client.method_name = std::string(method);
  for (const api_param& param : params) client.add_param(param.name, param.value);
  client.send_request();
  if (!client.answer_complete) {
    write_line(connection_failed_text);
    return std::nullopt;
  }
  if (!holds_method_response(client.answer_body)) {
    write_line(unreadable_answer_text);
    return std::nullopt;
  }
  member root = parse_members(client.answer_body);
  if (check_fault(root)) return std::nullopt;
  return root;
}
