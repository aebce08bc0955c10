#pragma once
// The runs of tarncli outside the tool session (login check, version check), and the state of
// all runs: whether any is under way, ending them when the window closes or tarnwick ends.
// Loads and actions run their commands as steps on one tool session (StepQueue, ToolSession).
// All functions here are called on the GUI thread only, and none of them waits: results arrive
// through the event loop. Nothing here shows anything: a run that fails comes back as a
// ToolResult that says why.

#include <QObject>
#include <QString>
#include <functional>

#include "tarnwick/tool/tool_result.h"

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
