/*
 * Sends one API method with its parameters in the order given and hands back the parsed answer, or
 * nullopt when check_fault reports a fault.
 */
#include "tarncli/api_call.h"

#include <string>

#include "tarncli/vantel_api.h"

std::optional<member> call_api(TVantelApi& client, std::string_view method,
                               const std::vector<api_param>& params) {
  client.method_name = std::string(method);
  for (const api_param& param : params) client.add_param(param.name, param.value);
  client.send_request();
  member root = parse_members(client.answer_body);
  if (check_fault(root)) return std::nullopt;
  return root;
}
