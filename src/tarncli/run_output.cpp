/*
 * Gathers the outcome of a run in per-thread state and turns it into output and an exit status.
 * begin_run_output comes first, because it clears what an earlier run on the same thread left
 * behind. In the text form failures are written at once and only flagged; in the JSON form they
 * are stored, and finish_run_output reads the state to write the error document and choose the
 * status.
 */
#include "tarncli/run_output.h"

#include <optional>

#include "tarncli/net/diagnostics.h"
#include "tarncli/tool_output.h"
#include "tarncli/xmlrpc/json_text.h"

namespace {

// One run at a time on each thread: a session may run reads side by side, each on a thread of
// its own.
struct run_state {
  output_form form = output_form::text;
  std::optional<run_failure> failure;
  bool document_written = false;
  bool text_failed = false;
};

run_state& state() {
  thread_local run_state s;
  return s;
}

void keep_failure(run_failure failure) {
  if (!state().failure) state().failure = std::move(failure);
}

// The document and its LF, straight into the output's buffer: a big answer's document is not
// copied once more.
void write_document_line(std::string_view document) {
  std::ostream& out = tool_out();
  const auto size = static_cast<std::streamsize>(document.size());
  // sputn works on the buffer directly and leaves the stream's state alone, so a short write has
  // to be turned into badbit by hand.
  if (out.rdbuf()->sputn(document.data(), size) != size || out.rdbuf()->sputn("\n", 1) != 1)
    out.setstate(std::ios::badbit);
  state().document_written = true;
}

constexpr std::string_view error_prefix = "error: ";

}  // namespace

void begin_run_output(output_form form) { state() = run_state{form, std::nullopt, false, false}; }

output_form run_output_form() { return state().form; }

void report_failure(std::string_view text) {
  if (state().form == output_form::text) {
    write_line(text);
    state().text_failed = true;
    return;
  }
  keep_failure({failure_message(text), {}, {}});
}

void report_failure_with_reason(std::string_view text) {
  report_failure(text);
  // Sends the buffered failure line out before the reason goes to standard error, so that the two
  // keep their order.
  tool_out().flush();
  write_failure_reason();
}

void note_text_failure() { state().text_failed = true; }

void keep_run_failure(run_failure failure) { keep_failure(std::move(failure)); }

void write_text_form_line(std::string_view text) {
  if (state().form == output_form::text) write_line(text);
}

void write_json_document(std::string_view document) { write_document_line(document); }

int finish_run_output() {
  run_state& s = state();
  if (s.form == output_form::text) return s.text_failed ? handled_failure_status : 0;
  if (s.failure) {
    write_document_line(error_document(*s.failure));
    return json_failure_status;
  }
  if (s.document_written) return 0;
  write_document_line(error_document({"The command gave no answer.", {}, {}}));
  return json_failure_status;
}

void write_unexpected_failure_document(std::string_view first_line, std::string_view detail) {
  write_document_line(error_document({failure_message(first_line), {}, std::string(detail)}));
}

std::string error_document(const run_failure& failure) {
  std::string out = "{\"error\":{\"message\":";
  append_json_string(out, failure.message);
  // code_json is JSON already and goes in unquoted, while message and detail are escaped: message
  // "No" with code_json "5" gives {"error":{"message":"No","code":5}}.
  if (!failure.code_json.empty()) {
    out += ",\"code\":";
    out += failure.code_json;
  }
  if (!failure.detail.empty()) {
    out += ",\"detail\":";
    append_json_string(out, failure.detail);
  }
  out += "}}";
  return out;
}

std::string failure_message(std::string_view text) {
  std::string_view first_line;
  std::size_t start = 0;
  // At start == size the last pass sees an empty line, then start becomes size + 1 and the loop
  // ends. "Note\r\nerror: Full\r\n" gives "Full", "\r\nBusy" gives "Busy", and empty text gives an
  // empty message.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with(error_prefix)) return std::string(line.substr(error_prefix.size()));
    if (first_line.empty()) first_line = line;
    start = end + 1;
  }
  return std::string(first_line);
}
