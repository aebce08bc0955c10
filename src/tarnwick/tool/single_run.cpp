#include "tarnwick/tool/single_run.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "tarnwick/tool/tool_command.h"
#include "tarnwick/tool/tool_config.h"
#include "tarnwick/tool/tool_process.h"
#include "tarnwick/tool/tool_session.h"

namespace {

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

}  // namespace

ToolRuns::ToolRuns(QObject* parent) : QObject(parent), session_(new ToolSession(this)) {
  if (QCoreApplication* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, &ToolRuns::end_running);
}

// The single runs belong to their callers' objects and end with them; the session child ends
// with the session.
ToolRuns::~ToolRuns() = default;

ToolRuns::Activity::Activity(ToolRuns& runs) : runs_(&runs) { ++runs.activities_; }

ToolRuns::Activity::~Activity() {
  if (runs_) --runs_->activities_;
}

bool ToolRuns::busy() const { return activities_ > 0 || session_->busy(); }

void ToolRuns::end_running() {
  for (const QPointer<ToolProcess>& run : single_runs_)
    if (run) run->end_now();
  session_->end_now();
}

void ToolRuns::stop() {
  refuse_tool_runs();
  end_running();
}

void ToolRuns::run_single(int command, const QString& params, const QString& options,
                          const QString& input, QObject* context,
                          std::function<void(const ToolResult&)> done) {
  auto activity = std::make_shared<Activity>(*this);
  const ToolCommand tool = single_run_command(command, params, options);
  const QString program = tool.program;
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
  auto* process = new ToolProcess(tool, input, tool_limits());
  // Owned by the caller's object (or the application), so that it goes also when the program
  // ends before the run does.
  process->setParent(context ? context : QCoreApplication::instance());
  std::erase_if(single_runs_, [](const QPointer<ToolProcess>& p) { return p.isNull(); });
  single_runs_.emplace_back(process);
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
