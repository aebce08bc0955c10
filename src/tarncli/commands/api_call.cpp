#include "tarncli/commands/api_call.h"

#include <string>

#include "common/command_table.h"
#include "tarncli/commands/command_call.h"
#include "tarncli/tool_output.h"
#include "tarncli/xmlrpc/api_client.h"

std::vector<api_param> every_value(const command_call& call) {
  std::vector<api_param> params;
  for (std::size_t i = 0; i < call.entry.keys.size() && i < call.values.size(); ++i)
    params.push_back({call.entry.keys[i], call.values[i]});
  return params;
}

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
  // A document that ends early shows no layout: its missing part could hold anything, a fault too.
  answer_document document = read_answer_document(client.answer_body);
  if (!document.whole()) {
    write_line(unreadable_answer_text);
    return std::nullopt;
  }
  if (check_fault(document.root)) return std::nullopt;
  return std::move(document.root);
}
