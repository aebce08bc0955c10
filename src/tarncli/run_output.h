#pragma once
// How one run (or one request of a session) reports what it found. In the text form every line
// is written as it comes, as tarnwick reads it. In the JSON form the output is one JSON document:
// the converted answer on success, or the first failure of the run as an error document.

#include <string>
#include <string_view>

enum class output_form { text, json };

// Exit statuses, the same in both forms: 0 when the command did what was asked; 1 for a handled
// failure (the text form wrote an "error: " line or the not-found line of the settings file, the
// JSON form an error document); 2 for a usage error, before anything is read, asked or sent.
inline constexpr int handled_failure_status = 1;
inline constexpr int json_failure_status = handled_failure_status;
inline constexpr int usage_error_status = 2;

// The failure an error document reports: `message` is what the text form writes after "error: "
// on the failure's first error line (or that whole line when it has no such start); `code_json`
// is an API fault's code as JSON, empty for other failures; `detail` is the second line of an
// unexpected failure's report.
struct run_failure {
  std::string message;
  std::string code_json;
  std::string detail;
};

// Starts the output of a run in `form`: no failure kept, no document written.
void begin_run_output(output_form form);
[[nodiscard]] output_form run_output_form();

// A failure's text as the text form writes it (it may carry line breaks of its own and several
// lines): written as a line in the text form; in the JSON form the run's first failure is kept.
// Either way the run ends with handled_failure_status.
void report_failure(std::string_view text);
// report_failure for a failure line that hides its cause ("Unable to connect to the server!"),
// followed by the "reason: " line on standard error (diagnostics.h).
void report_failure_with_reason(std::string_view text);
// The text form wrote a failure line of its own (the fault lines): the run ends with
// handled_failure_status.
void note_text_failure();
// JSON form: keeps `failure` as the run's failure unless one is kept already.
void keep_run_failure(run_failure failure);
// A line only the text form writes (the login check's success).
void write_text_form_line(std::string_view text);
// Writes the answer's JSON document and a line end (JSON form).
void write_json_document(std::string_view document);

// Ends the run's output and gives its exit status. Text form: handled_failure_status after a
// failure, else 0. JSON form: the error document of
// the failure kept and json_failure_status; 0 when the answer's document was written; otherwise
// (nothing to show, which no command should leave) an error document as well.
[[nodiscard]] int finish_run_output();

// The error document of an unexpected failure (JSON form), for the report of dispatch.
void write_unexpected_failure_document(std::string_view first_line, std::string_view detail);

// `{"error":{"message":M[,"code":N][,"detail":D]}}`, without a line end.
[[nodiscard]] std::string error_document(const run_failure& failure);
// The message of a failure text: what follows "error: " on its first line that starts so, else its
// first line that is not empty.
[[nodiscard]] std::string failure_message(std::string_view text);
