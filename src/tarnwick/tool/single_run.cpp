#include "tarnwick/tool/single_run.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

#include "tarnwick/tool/tool_config.h"
#include "tarnwick/tool/tool_session.h"

namespace {

// Read and written on the GUI thread only.
int activities = 0;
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

bool tool_busy() { return activities > 0 || ToolSession::instance()->busy(); }

void end_running_tool() {
  for (const QPointer<ToolProcess>& run : single_runs)
    if (run) run->end_now();
  ToolSession::instance()->end_now();
}

void stop_tool_runs() {
  refuse_tool_runs();
  end_running_tool();
}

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
  if (tool_runs_stopped()) {
    ToolResult result;
    result.program = program;
    result.failure = ToolFailure::ended;
    hand_over(result);
    return;
  }
  auto* process =
      new ToolProcess(program, {command_name(command), params, options}, input, tool_limits());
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
