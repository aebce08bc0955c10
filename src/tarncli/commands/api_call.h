#pragma once
// The call sequence every command handler shares: one XML-RPC call on the client that the login
// check has set up, its answer read into a tree, and the fault check.

#include <functional>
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

// The parameters the command's call sends: every value under its key, in the order of the
// command's keys, each sent also when empty, except the keys that the key table sends only when
// they hold a value (the traffic graph's mode and language).
[[nodiscard]] std::vector<api_param> call_params(const command_call& call);

// What a command does with an answer besides showing it (the traffic graph writes its image).
using answer_action = std::function<void(const member& root)>;

// Makes the command's call as its row of the command table says: the command's name as the method,
// call_params as its parameters. Sends the request and reads the answer. Gives the root of the
// answer tree (it views the client's answer_body) for the handler's text layout, or nothing when
// the handler writes nothing; then the run's output already reports the answer (run_output.h):
// - the exchange failed (nothing arrived, cut short, too big, too slow): connection_failed_text;
// - the answer arrived whole but is no XML-RPC response (an error page), or its document ends
//   early (cut before "</methodResponse>" inside a whole HTTP frame): unreadable_answer_text;
// - the answer is a fault, whatever the HTTP status: the fault lines;
// - JSON form: the answer's value as the run's document (after `in_json_form` ran on the answer's
//   tree), or, for a fault or an answer that does not close properly, the failure.
// A response without members reads as an empty struct and is no fault.
[[nodiscard]] std::optional<member> call_api(const command_call& call,
                                             const answer_action& in_json_form = {});

// An API fault, in the run's output form: the fault lines ("error: " + faultString, "code: " +
// faultCode, two empty lines) in the text form; in the JSON form the run's failure, its code a
// number when the fault gives an int.
void report_fault(const api_fault& fault);
// Reports the fault that `root` carries (find_fault), in the run's output form; gives true when
// there was one.
bool report_answer_fault(const member& root);
