#pragma once
// The bridge to tarncli: every load and action of tarnwick runs the tool once per API command
// and reads what it printed. All functions here are called on the GUI thread only. Nothing here
// shows anything: a run that fails comes back as a ToolResult that says why, and the caller
// shows it with show_tool_failure once its wait overlay is gone (BusyGuard does both).
//
// Typical use by a load or action (see BusyGuard):
//
//   BusyGuard busy(this);
//   const ToolResult run = busy.run(command_number::server_get_details, params.text(),
//                                   settings_arguments().text());
//   if (!run.ok()) return;  // the guard shows the failure once the overlay is gone
//   if (check_api_error(run.output, true)) return;
//   const QString name = run.output.value(u"server name");

#include <QString>
#include <chrono>

#include "common/command_table.h"
#include "tarnwick/tool/output_lines.h"
#include "tarnwick/tool/tool_process.h"

class QWidget;

struct ToolResult {
  ToolFailure failure = ToolFailure::none;
  QString program;  // the tool that was run
  QString detail;   // the platform's message when it could not be started
  // What the tool printed, as lines; empty after any failure and when it printed nothing.
  OutputLines output;

  // True when the tool ran and ended on its own; only then is `output` worth reading.
  [[nodiscard]] bool ok() const { return failure == ToolFailure::none; }
};

// The name tarncli expects for a command number of common/command_table; empty for a number
// that is not in the table.
[[nodiscard]] QString command_name(int command);

// Runs tarncli once with the command's name, the parameter string `params` and the options
// string `options` as its three arguments (an argument vector: no shell, no quoting, so a value
// cannot split or extend the command line). Build both strings with ArgumentString. `input` is
// for the password of a login check only: it goes to the tool's standard input followed by CR LF
// and never onto the command line.
//
// Blocks the caller until the tool has ended and its output is collected, serving window events
// meanwhile so the wait overlay keeps moving (and so the caller must keep its window busy with a
// BusyGuard, or a click could start a second action). Runs are strictly one at a time: a run
// requested from an event handler during another run's wait (a timer) starts after that run has
// handed over, runs completely, and then the outer run continues; each run gets its own output.
// A run that outlives the time limit or writes more than the output limit is ended and reported
// as a failure; a run under way when tarnwick ends is ended (ToolFailure::ended).
[[nodiscard]] ToolResult run_tool(int command, const QString& params, const QString& options,
                                  const QString& input = {});

// True from the moment a run has claimed the tool until its child has ended.
[[nodiscard]] bool tool_busy();

// Ends the run under way, if any (terminate, then kill): used when the main window closes. That
// run's caller gets ToolFailure::ended.
void end_running_tool();

// Ends the run under way and refuses every later one (ToolFailure::ended): used when tarnwick
// is ending, so code that runs on while the windows go starts no new tool.
void stop_tool_runs();

// The tool that run_tool starts: tarncli in tarnwick's own folder unless a path was set here
// (tests point it at a stand-in). An empty path restores the default.
void set_tool_path(const QString& path);
[[nodiscard]] QString tool_path();

// The bounds of every run (defaults: ToolProcess::default_time_limit, default_output_limit);
// tests make them small.
void set_tool_limits(ToolProcess::Limits limits);
[[nodiscard]] ToolProcess::Limits tool_limits();

// What to tell the user about a failed run; empty for a run that did not fail and for one ended
// because tarnwick is ending.
[[nodiscard]] QString tool_failure_message(const ToolResult& run);

// Shows tool_failure_message in a modal error box over `parent` (the active window when null).
// Does nothing when there is nothing to tell. Call it only after the wait overlay is gone.
void show_tool_failure(QWidget* parent, const ToolResult& run);

// Returns after at least `ms` milliseconds, serving window events all the while (loaders call it
// with 1 so the loading dialog is painted before their next run).
void wait_ms(int ms);
