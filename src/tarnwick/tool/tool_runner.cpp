#include "tarnwick/tool/tool_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "tarnwick/tool/tool_session.h"

namespace {

// Read and written on the GUI thread only.
int activities = 0;
bool stopped = false;  // tarnwick is ending: no further runs
QString tool_override;
ToolProcess::Limits limits;
std::vector<QPointer<ToolProcess>> single_runs;  // the single runs under way

ToolResult result_of(const ToolProcess& process, const QString& program) {
  ToolResult result;
  result.program = program;
  result.failure = process.failure();
  result.detail = process.detail();
  result.exit_code = process.exit_code();
  result.by_signal = process.crash_signal();
  if (result.ok()) result.output = OutputLines::from_bytes(process.output());
  result.reason = process.reason();
  return result;
}

// A run under way when the application quits is ended, whichever way the quitting started.
void end_runs_when_quitting() {
  static bool connected = false;
  if (connected || !QCoreApplication::instance()) return;
  connected = true;
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &end_running_tool);
}

}  // namespace

ToolActivity::ToolActivity() { ++activities; }
ToolActivity::~ToolActivity() { --activities; }

QString command_name(int command) {
  const command_entry* entry = command_by_number(command);
  if (!entry) return {};
  return QString::fromLatin1(entry->name.data(), static_cast<qsizetype>(entry->name.size()));
}

bool tool_busy() { return activities > 0 || ToolSession::instance()->busy(); }

void end_running_tool() {
  for (const QPointer<ToolProcess>& run : single_runs)
    if (run) run->end_now();
  ToolSession::instance()->end_now();
}

void stop_tool_runs() {
  stopped = true;
  end_running_tool();
}

bool tool_runs_stopped() { return stopped; }

void set_tool_path(const QString& path) {
  tool_override = path;
  // A session of the tool used so far serves no further request.
  ToolSession::instance()->end_session();
}

QString tool_path() {
  if (!tool_override.isEmpty()) return tool_override;
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tarncli"));
}

void set_tool_limits(ToolProcess::Limits l) { limits = l; }

ToolProcess::Limits tool_limits() { return limits; }

void run_single(int command, const QString& params, const QString& options, const QString& input,
                QObject* context, std::function<void(const ToolResult&)> done) {
  end_runs_when_quitting();
  auto activity = std::make_shared<ToolActivity>();
  const QString program = tool_path();
  QPointer<QObject> receiver(context);
  // The handler runs from the event loop, never inside the process's own notification, so it
  // may ask the user something without holding up the child's pipes.
  const auto hand_over = [receiver, done = std::move(done), activity](const ToolResult& result) {
    QTimer::singleShot(0, receiver.data(), [done, result, activity, receiver] {
      if (receiver) done(result);
    });
  };
  if (stopped) {
    ToolResult result;
    result.program = program;
    result.failure = ToolFailure::ended;
    hand_over(result);
    return;
  }
  auto* process = new ToolProcess(program, {command_name(command), params, options}, input, limits);
  // Owned by the caller's object (or the application), so that it goes also when the program
  // ends before the run does.
  process->setParent(context ? context : QCoreApplication::instance());
  std::erase_if(single_runs, [](const QPointer<ToolProcess>& p) { return p.isNull(); });
  single_runs.emplace_back(process);
  const auto finished = [process, program, hand_over] {
    hand_over(result_of(*process, program));
    process->deleteLater();
  };
  if (process->is_finished()) {
    finished();  // the start failed at once
    return;
  }
  QObject::connect(process, &ToolProcess::finished, process, finished);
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
    case ToolFailure::crashed:
      return run.by_signal
                 ? QStringLiteral("The tool stopped unexpectedly (signal %1).").arg(run.exit_code)
                 : QStringLiteral("The tool stopped unexpectedly (exit status %1).")
                       .arg(run.exit_code);
  }
  return {};
}
