/*
 * Writes escaped lines to standard error and keeps one pending failure cause and the trace switch,
 * guarded by a single mutex. The public functions that touch these take the mutex, then call
 * helpers that expect it to be held. A noted cause stays until it is replaced, forgotten or
 * consumed by the reason line.
 */
#include "tarncli/net/diagnostics.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

std::mutex& lock() {
  static std::mutex m;
  return m;
}

struct diagnostic_state {
  bool trace_read = false;
  bool trace = false;
  std::string cause;
};

diagnostic_state& state() {
  static diagnostic_state s;
  return s;
}

void append_shown(std::string& out, unsigned char c, bool apostrophe_too) {
  if (c < 0x20 || c >= 0x7f || (apostrophe_too && c == '\'')) {
    static constexpr char hex[] = "0123456789abcdef";
    out += "\\x";
    // High nibble first: a line feed (0x0a) gives digits 0 and a, shown as \x0a.
    out += hex[c >> 4];
    out += hex[c & 0xf];
  } else {
    out += static_cast<char>(c);
  }
}

// Standard error is unbuffered: one fwrite per line keeps lines of two threads apart.
void write_raw_line(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  for (const char c : text) append_shown(line, static_cast<unsigned char>(c), false);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// The caller must hold lock(): std::mutex is not recursive, so locking here again would deadlock.
// The environment is read on the first call only.
bool trace_locked() {
  diagnostic_state& s = state();
  if (!s.trace_read) {
    const char* value = std::getenv("TARNCLI_DEBUG");
    s.trace = s.trace || (value != nullptr && std::string_view(value) == "1");
    s.trace_read = true;
  }
  return s.trace;
}

}  // namespace

void write_error_line(std::string_view text) {
  const std::lock_guard<std::mutex> guard(lock());
  write_raw_line(text);
}

std::string shown_name(std::string_view typed) {
  constexpr std::size_t longest = 64;
  std::string out;
  // The limit counts typed bytes, not shown ones: 64 control characters become 256 characters.
  for (std::size_t i = 0; i < typed.size() && i < longest; ++i)
    append_shown(out, static_cast<unsigned char>(typed[i]), true);
  if (typed.size() > longest) out += "...";
  return out;
}

bool debug_trace_on() {
  const std::lock_guard<std::mutex> guard(lock());
  return trace_locked();
}

void set_debug_trace(bool on) {
  const std::lock_guard<std::mutex> guard(lock());
  trace_locked();
  // Passing false leaves a trace that is already on unchanged.
  if (on) state().trace = true;
}

void trace_step(std::string_view step) {
  const std::lock_guard<std::mutex> guard(lock());
  if (!trace_locked()) return;
  std::string line = "debug: ";
  line += step;
  write_raw_line(line);
}

void note_failure_cause(std::string_view cause) {
  const std::lock_guard<std::mutex> guard(lock());
  state().cause = cause;
  if (trace_locked()) write_raw_line("debug: failed: " + std::string(cause));
}

bool failure_cause_known() {
  const std::lock_guard<std::mutex> guard(lock());
  return !state().cause.empty();
}

void forget_failure_cause() {
  const std::lock_guard<std::mutex> guard(lock());
  state().cause.clear();
}

void write_failure_reason() {
  const std::lock_guard<std::mutex> guard(lock());
  std::string cause = std::move(state().cause);
  // A moved-from string has an unspecified value; clearing it makes failure_cause_known() report
  // false, even when the trace returns early below.
  state().cause.clear();
  if (trace_locked()) return;
  if (cause.empty()) cause = "not known (run with TARNCLI_DEBUG=1 for a trace)";
  write_raw_line("reason: " + cause);
}
