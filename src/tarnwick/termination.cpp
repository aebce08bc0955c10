#include "tarnwick/termination.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>

#include "tarnwick/tool/single_run.h"
#include "tarnwick/tool/tool_config.h"

namespace {

// The signal handler only writes one byte here; the notifier reads it on the GUI thread.
int signal_pipe[2] = {-1, -1};

void on_signal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(signal_pipe[1], &byte, 1);
}

}  // namespace

void end_cleanly_on_termination_signals(ToolRuns* runs) {
  if (signal_pipe[0] >= 0) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signal_pipe) != 0)
    return;
  auto* notifier =
      new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  const QPointer<ToolRuns> stopped(runs);
  QObject::connect(notifier, &QSocketNotifier::activated, [stopped] {
    char buffer[16];
    while (::read(signal_pipe[0], buffer, sizeof buffer) > 0) {
    }
    if (stopped)
      stopped->stop();
    else
      refuse_tool_runs();
    // Open dialogs (the login dialog at start-up, a question) end as if cancelled, so the code
    // that showed them runs to its end; then the event loops are left.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) dialog->reject();
    QCoreApplication::exit(0);
  });
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}
