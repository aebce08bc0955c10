#pragma once
// What tarncli says on standard error, beside the output that callers read from standard output:
// usage errors, the debug trace (TARNCLI_DEBUG=1 or the option 'debug' => '1') and the "reason: "
// line that names the cause behind a failure line that hides it ("Unable to connect to the
// server!"). Lines end with LF. Nothing written here holds a password, a sealed password, a
// request body or an answer body: callers pass names, addresses, sizes and causes only. Safe to
// call from the thread that opens a connection ahead.

#include <string>
#include <string_view>

// Writes `text` and LF to standard error, control characters shown as \xNN.
void write_error_line(std::string_view text);

// `typed` (a command name from the command line) as it can be shown on one line: control
// characters, the apostrophe and bytes past ASCII as \xNN, at most 64 bytes of it and "..." after.
[[nodiscard]] std::string shown_name(std::string_view typed);

// The debug trace: on when the environment has TARNCLI_DEBUG=1, or once set_debug_trace(true).
[[nodiscard]] bool debug_trace_on();
void set_debug_trace(bool on);
// One step of the trace ("debug: " + step), when the trace is on.
void trace_step(std::string_view step);

// Keeps `cause` (in words: "connection to 127.0.0.1:41621 refused") as the cause of the failure
// the run meets next, and traces it. A later cause replaces an earlier one.
void note_failure_cause(std::string_view cause);
// Whether a cause is kept.
[[nodiscard]] bool failure_cause_known();
// Forgets the cause kept (a new exchange begins, or the exchange that failed before succeeded).
void forget_failure_cause();
// After a failure line that hides its cause: writes "reason: " + the cause kept (once; the cause
// is then forgotten) unless the trace is on, which has shown it already.
void write_failure_reason();
