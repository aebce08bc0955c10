#pragma once
// The call sequence every command handler shares: one XML-RPC call on the client that the login
// check has set up, its answer read into a tree, and the fault check.

#include <optional>
#include <string_view>
#include <vector>

#include "tarncli/xmlrpc/xml_parse.h"

class api_client;
struct command_call;

struct api_param {
  std::string_view name;   // sent exactly as given (the API's lower-case key)
  std::string_view value;  // sent unchanged, also when empty
};

// Every value of the command under its key, in the order of the command's keys.
[[nodiscard]] std::vector<api_param> every_value(const command_call& call);

// Sets the method name, adds the parameters in the given order, sends the request and reads the
// answer. Gives the root of the answer tree (it views the client's answer_body), or nothing when
// there is no answer to show; then its lines are already written and the handler writes nothing
// else:
// - the exchange failed (nothing arrived, cut short, too big, too slow): connection_failed_text;
// - the answer arrived whole but is no XML-RPC response (an error page), or its document ends
//   early (cut before "</methodResponse>" inside a whole HTTP frame): unreadable_answer_text;
// - the answer is a fault, whatever the HTTP status: the fault lines.
// A response without members reads as an empty struct and is no fault.
[[nodiscard]] std::optional<member> call_api(api_client& client, std::string_view method,
                                             const std::vector<api_param>& params);
