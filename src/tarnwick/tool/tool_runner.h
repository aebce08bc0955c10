#pragma once
// The bridge to tarncli: what a tool run gives back (ToolResult), which tool runs with which
// bounds, the single runs (login check, version check) and whether any run is under way.
// Loads and actions run their commands as steps on one tool session (StepQueue, ToolSession).
// All functions here are called on the GUI thread only, and none of them waits: results arrive
// through the event loop. Nothing here shows anything: a run that fails comes back as a
// ToolResult that says why, and the window that started it shows tool_failure_message once its
// wait overlay is gone.

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>

#include "common/command_table.h"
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

// The name tarncli expects for a command number of common/command_table; empty for a number
// that is not in the table.
[[nodiscard]] QString command_name(int command);

// Runs tarncli once as a child of its own with the command's name, the parameter string
// `params` and the options string `options` as its three arguments (an argument vector: no
// shell, no quoting, so a value cannot split or extend the command line). `input` is for the
// password of a login check only: it goes to the tool's standard input followed by CR LF and
// never onto the command line. Returns at once; `done` is called with the result from the event
// loop once the child has ended (never from inside this call), unless `context` is gone by then.
// For the login check and the version check, which a tool session does not serve.
void run_single(int command, const QString& params, const QString& options, const QString& input,
                QObject* context, std::function<void(const ToolResult&)> done);

// True while a load, an action or a single run is under way: from its start until the code that
// handles its end has returned.
[[nodiscard]] bool tool_busy();

// Marks one piece of work under way for tool_busy for as long as it lives.
class ToolActivity {
 public:
  ToolActivity();
  ~ToolActivity();
  ToolActivity(const ToolActivity&) = delete;
  ToolActivity& operator=(const ToolActivity&) = delete;
};

// Ends the runs under way, if any (terminate, then kill): used when the main window closes.
// Their callers get ToolFailure::ended.
void end_running_tool();

// Ends the runs under way and refuses every later one (ToolFailure::ended): used when tarnwick
// is ending, so code that runs on while the windows go starts no new tool.
void stop_tool_runs();
// Whether stop_tool_runs has been called.
[[nodiscard]] bool tool_runs_stopped();

// The tool that is started: tarncli in tarnwick's own folder unless a path was set here (tests
// point it at a stand-in). An empty path restores the default.
void set_tool_path(const QString& path);
[[nodiscard]] QString tool_path();

// The bounds of every run and every session request (defaults: ToolProcess::default_time_limit,
// default_output_limit); tests make them small.
void set_tool_limits(ToolProcess::Limits limits);
[[nodiscard]] ToolProcess::Limits tool_limits();

// What to tell the user about a failed run; empty for a run that did not fail and for one ended
// because tarnwick is ending.
[[nodiscard]] QString tool_failure_message(const ToolResult& run);
