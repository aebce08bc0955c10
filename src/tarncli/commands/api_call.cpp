/*
 * Turns one command into one XML-RPC exchange and sorts its outcome. call_api fills the client
 * from the command's table row, sends the request, then tests in a fixed order: exchange complete,
 * response present, output form, document whole, no fault. Only a text-form answer that passes
 * them all comes back as a tree; on the other paths the outcome has already been handed to the
 * run's output.
 */
#include "tarncli/commands/api_call.h"

#include <string>

#include "common/command_kind.h"
#include "common/command_table.h"
#include "common/output_labels.h"
#include "tarncli/commands/command_call.h"
#include "tarncli/net/diagnostics.h"
#include "tarncli/run_output.h"
#include "tarncli/tool_output.h"
#include "tarncli/xmlrpc/api_client.h"
#include "tarncli/xmlrpc/json_answer.h"
#include "tarncli/xmlrpc/json_text.h"

namespace {

// The JSON form of an answer that arrived whole as an XML-RPC response. The document is written
// only once the whole answer converted, so a failure never leaves half a document behind.
void show_as_json(const std::string& body, const answer_action& in_json_form) {
  json_answer answer = convert_answer_to_json(body);
  switch (answer.what) {
    case json_answer::kind::fault: {
      const api_fault fault = read_fault(parse_members(body));
      // A code its type cannot hold would be a number other programs cannot read.
      const bool integer = fault.code_type == "int" || fault.code_type == "i4";
      // Only codes typed int or i4 are range-checked; a code of another type goes on to
      // report_fault as it stands.
      if (integer && !integer_within(fault.code, 32))
        report_failure(unreadable_answer_text);
      else
        report_fault(fault);
      return;
    }
    case json_answer::kind::unreadable:
      note_failure_cause("the answer's document ends early or cannot be read");
      report_failure_with_reason(unreadable_answer_text);
      return;
    case json_answer::kind::value:
      // The action runs before the document is written, so if it throws, as the traffic graph's
      // file writing can, no success document appears.
      if (in_json_form) in_json_form(parse_members(body));
      write_json_document(answer.document);
      return;
  }
}

}  // namespace

std::vector<api_param> call_params(const command_call& call) {
  std::vector<api_param> params;
  // Stops at the shorter of the two lists, so a missing value drops its key instead of reading
  // past the end.
  for (std::size_t i = 0; i < call.entry.keys.size() && i < call.values.size(); ++i) {
    const key_help* help = find_key_help(call.entry.keys[i]);
    // A key without a help row is sent even when its value is empty.
    if (call.values[i].empty() && help && !help->sent_when_empty) continue;
    params.push_back({call.entry.keys[i], call.values[i]});
  }
  return params;
}

std::optional<member> call_api(const command_call& call, const answer_action& in_json_form) {
  api_client& client = call.client;
  client.method_name = std::string(call.entry.name);
  client.kind = command_is_read(call.entry) ? request_kind::read : request_kind::change;
  for (const api_param& param : call_params(call)) client.add_param(param.name, param.value);
  client.send_request();
  if (!client.answer_complete) {
    // Once a change request was written, a lost answer does not prove that nothing changed, so it
    // gets its own text; reads and unwritten changes count as plain connection failures.
    const bool change_may_be_made = client.kind == request_kind::change && client.request_written;
    report_failure_with_reason(change_may_be_made ? change_unconfirmed_text
                                                  : connection_failed_text);
    return std::nullopt;
  }
  if (!holds_method_response(client.answer_body)) {
    // A cause noted earlier is kept rather than replaced by this general one.
    if (!failure_cause_known())
      note_failure_cause("the answer from " + client.host + " (" +
                         std::to_string(client.answer_body.size()) +
                         " bytes) holds no XML-RPC response");
    report_failure_with_reason(unreadable_answer_text);
    return std::nullopt;
  }
  if (run_output_form() == output_form::json) {
    show_as_json(client.answer_body, in_json_form);
    // Empty on success too: the handler then skips its text layout and returns false.
    return std::nullopt;
  }
  // A document that ends early shows no layout: its missing part could hold anything, a fault too.
  answer_document document = read_answer_document(client.answer_body);
  if (!document.whole()) {
    note_failure_cause("the answer's document from " + client.host + " ends early");
    report_failure_with_reason(unreadable_answer_text);
    return std::nullopt;
  }
  if (report_answer_fault(document.root)) return std::nullopt;
  return std::move(document.root);
}

void report_fault(const api_fault& fault) {
  if (run_output_form() == output_form::text) {
    write_line(labels::failure::error.start, fault.message);
    write_line(labels::failure::code.start, fault.code);
    write_line("\r\n");
    note_text_failure();
    return;
  }
  run_failure failure{fault.message, {}, {}};
  if (!fault.code_type.empty()) {
    const bool integer = fault.code_type == "int" || fault.code_type == "i4";
    // An int code 4001 becomes the number 4001, a string code the text "4001"; an integer that
    // cannot be appended as a number also falls back to text.
    if (!integer || !append_json_integer(failure.code_json, fault.code))
      append_json_string(failure.code_json, fault.code);
  }
  keep_run_failure(std::move(failure));
}

bool report_answer_fault(const member& root) {
  const std::optional<api_fault> fault = find_fault(root);
  if (!fault) return false;
  report_fault(*fault);
  return true;
}
