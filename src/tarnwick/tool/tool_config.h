#pragma once
// Which tool runs, how it is started, with which bounds, under which command names, and whether
// runs are still allowed: the settings every run and every session request reads. GUI thread
// only.

#include <QString>

#include "common/command_table.h"
#include "tarnwick/tool/tool_command.h"
#include "tarnwick/tool/tool_process.h"

// The name tarncli expects for a command number of common/command_table; empty for a number
// that is not in the table.
[[nodiscard]] QString command_name(int command);

// How the tool is started, for every way tarnwick starts it: the program (tool_path), the
// argument vector and the environment (tarnwick's own). A single run of `command` (a number of
// common/command_table) has the parameter string `params` and the options string `options` as
// its three arguments.
[[nodiscard]] ToolCommand single_run_command(int command, const QString& params,
                                             const QString& options);
// The `--session` child, started with `session_options` (the settings file) after the idle
// limit of `idle_seconds`, which comes first so that the caller's pairs cannot change how it is
// read.
[[nodiscard]] ToolCommand session_command(const QString& session_options, qint64 idle_seconds);

// The tool that is started: tarncli in tarnwick's own folder unless a path was set here (tests
// point it at a stand-in). An empty path restores the default. A session of the tool started
// before the call serves no further request (see tool_path_generation).
void set_tool_path(const QString& path);
[[nodiscard]] QString tool_path();
// Counts the calls of set_tool_path: a session child started under another count is retired.
[[nodiscard]] quint64 tool_path_generation();

// The bounds of every run and every session request (defaults: ToolProcess::default_time_limit,
// default_output_limit); tests make them small.
void set_tool_limits(ToolProcess::Limits limits);
[[nodiscard]] ToolProcess::Limits tool_limits();

// Refuses every later run (ToolFailure::ended): tarnwick is ending. ToolRuns::stop (single_run.h)
// sets it and ends the runs under way.
void refuse_tool_runs();
// Whether runs are refused.
[[nodiscard]] bool tool_runs_stopped();
