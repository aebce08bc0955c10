#pragma once
// How a tarncli child is started: the program, its argument vector and its environment, the
// same for every way tarnwick starts the tool (a single run, the session child, the detached
// self-update). tool_config builds them (single_run_command, session_command); this sets them on
// a process. Values go in as arguments of their own: no shell, no quoting, so a value cannot
// split or extend the command line.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QProcess;

struct ToolCommand {
  QString program;
  QStringList arguments;
  QProcessEnvironment environment;
};

// Sets the program, the arguments and the environment of `process` to those of `command`.
void prepare_tool_process(QProcess& process, const ToolCommand& command);

// Makes the child end with tarnwick: should tarnwick die without ending it (killed, crashed),
// the kernel ends it, so no tool keeps running on its own. When `error_fd` is not negative the
// child's standard error goes there. Not for the detached self-update, which outlives tarnwick.
void end_child_with_parent(QProcess& process, int error_fd = -1);
