#include "tarnwick/tool/tool_command.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QProcess>

void prepare_tool_process(QProcess& process, const ToolCommand& command) {
  process.setProgram(command.program);
  process.setArguments(command.arguments);
  process.setProcessEnvironment(command.environment);
}

void end_child_with_parent(QProcess& process, int error_fd) {
  // Runs in the child between fork and exec.
  const pid_t parent = ::getpid();
  process.setChildProcessModifier([parent, error_fd] {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);  // the parent is already gone
    if (error_fd >= 0) ::dup2(error_fd, STDERR_FILENO);
  });
}
