#pragma once
// What a tool run (a single run or a session request) gives back, and what to tell the user
// when it failed. Nothing here shows anything: the window that started the run shows
// tool_failure_message once its wait overlay is gone.

#include <QString>

#include "tarnwick/tool/output_lines.h"
#include "tarnwick/tool/tool_process.h"

struct ToolResult {
  ToolFailure failure = ToolFailure::none;
  QString program;  // the tool that was run
  QString detail;   // the platform's message when it could not be started
  // For ToolFailure::crashed: the exit status, or the signal number when `by_signal` is set.
  int exit_code = 0;
  bool by_signal = false;
  // What the tool printed, as lines; empty after any failure and when it printed nothing.
  OutputLines output;
  // The cause the tool named on standard error for a failure ("reason: "); empty when none.
  QString reason;

  // True when the tool ran and ended on its own; only then is `output` worth reading.
  [[nodiscard]] bool ok() const { return failure == ToolFailure::none; }
};

// What to tell the user about a failed run; empty for a run that did not fail and for one ended
// because tarnwick is ending.
[[nodiscard]] QString tool_failure_message(const ToolResult& run);
