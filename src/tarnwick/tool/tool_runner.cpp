#include "tarnwick/tool/tool_runner.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Read and written on the GUI thread only; see tool_busy().
bool busy = false;
bool stopped = false;  // tarnwick is ending: no further runs
QString tool_override;
ToolProcess::Limits limits;
QPointer<ToolProcess> running;

// The event loops of the runs that are waiting now, innermost last. A run waits either for the
// tool to become free or for its own child to finish; every hand-over wakes the loops whose
// condition now holds. Nested waits unwind innermost first, so when a loop returns every run
// started inside it has completed.
struct waiter {
  std::function<bool()> ready;
  QEventLoop* loop;
};
std::vector<waiter*> waiters;

void wake_waiters() {
  for (waiter* w : waiters)
    if (w->ready()) w->loop->quit();
}

// Serves events until `ready` holds. Gives false only when the application is quitting and the
// loop was ended without the condition being met.
bool wait_until(const std::function<bool()>& ready) {
  if (ready()) return true;
  QEventLoop loop;
  waiter w{ready, &loop};
  waiters.push_back(&w);
  loop.exec();
  std::erase(waiters, &w);
  return ready();
}

// A run under way when the application quits is ended, whichever way the quitting started.
void end_runs_when_quitting() {
  static bool connected = false;
  if (connected || !QCoreApplication::instance()) return;
  connected = true;
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &end_running_tool);
}

}  // namespace

QString command_name(int command) {
  const command_entry* entry = command_by_number(command);
  if (!entry) return {};
  return QString::fromLatin1(entry->name.data(), static_cast<qsizetype>(entry->name.size()));
}

bool tool_busy() { return busy; }

void end_running_tool() {
  if (running) running->end_now();
}

void stop_tool_runs() {
  stopped = true;
  end_running_tool();
}

void set_tool_path(const QString& path) { tool_override = path; }

QString tool_path() {
  if (!tool_override.isEmpty()) return tool_override;
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tarncli"));
}

void set_tool_limits(ToolProcess::Limits l) { limits = l; }

ToolProcess::Limits tool_limits() { return limits; }

ToolResult run_tool(int command, const QString& params, const QString& options,
                    const QString& input) {
  end_runs_when_quitting();
  ToolResult result;
  result.program = tool_path();
  const QStringList arguments{command_name(command), params, options};

  if (stopped || !wait_until([] { return !busy; }) || stopped) {
    result.failure = ToolFailure::ended;
    return result;
  }
  busy = true;

  auto process = std::make_unique<ToolProcess>(result.program, arguments, input, limits);
  const ToolProcess* p = process.get();
  running = process.get();
  // The results are in place before the flag falls and the waiting runs wake.
  QObject::connect(process.get(), &ToolProcess::finished, [] {
    busy = false;
    wake_waiters();
  });
  // A start that fails at once finishes before the connection above exists.
  if (process->is_finished()) {
    busy = false;
    wake_waiters();
  }
  if (!wait_until([p] { return p->is_finished(); })) {
    // The application is quitting: the child ends with its process object, and the tool is free.
    process.reset();
    busy = false;
    result.failure = ToolFailure::ended;
    return result;
  }

  result.failure = process->failure();
  result.detail = process->detail();
  if (result.ok()) result.output = OutputLines::from_bytes(process->output());
  return result;
}

QString tool_failure_message(const ToolResult& run) {
  const QString program = QDir::toNativeSeparators(run.program);
  switch (run.failure) {
    case ToolFailure::none:
    case ToolFailure::ended:
      return {};
    case ToolFailure::not_started:
      return QStringLiteral("The program \"%1\" could not be started:\n%2")
          .arg(program, run.detail);
    case ToolFailure::time_limit:
      return QStringLiteral(
                 "The program \"%1\" did not finish within %2 seconds and was stopped. Please "
                 "try again later.")
          .arg(program)
          .arg(std::chrono::duration_cast<std::chrono::seconds>(limits.time).count());
    case ToolFailure::output_limit:
      return QStringLiteral(
                 "The program \"%1\" sent more than %2 MiB of output and was stopped; nothing "
                 "of it was used.")
          .arg(program)
          // NOLINTNEXTLINE(bugprone-implicit-widening-of-multiplication-result): a constant
          .arg(limits.output / (1024 * 1024));
  }
  return {};
}

void show_tool_failure(QWidget* parent, const ToolResult& run) {
  const QString message = tool_failure_message(run);
  if (message.isEmpty()) return;
  if (!parent) parent = QApplication::activeModalWidget();
  if (!parent) parent = QApplication::activeWindow();
  QMessageBox::critical(parent, QStringLiteral("Error"), message);
}

void wait_ms(int ms) {
  QElapsedTimer clock;
  clock.start();
  if (ms <= 0) {
    QCoreApplication::processEvents();
    return;
  }
  // The clock is monotonic and 64 bits wide: it never wraps during a wait. A loop ended early by
  // the application quitting returns -1 at once on the next exec, which ends the wait.
  while (clock.elapsed() < ms) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(ms - clock.elapsed()), Qt::PreciseTimer, &loop,
                       &QEventLoop::quit);
    if (loop.exec() < 0) break;
  }
}
