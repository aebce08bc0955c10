#include "tarnwick/pages/busy_steps.h"

#include <memory>

#include "tarnwick/dialogs/error_dialog.h"
#include "tarnwick/dialogs/loading_dialog.h"
#include "tarnwick/tool/single_run.h"
#include "tarnwick/tool/tool_session.h"
#include "tarnwick/user_folders.h"
#include "tarnwick/widgets/busy_guard.h"

StepQueue* run_busy_steps(BusySteps how, std::vector<ToolStep> steps) {
  // The guard notes the control that has the keyboard before the loading dialog takes it.
  auto guard = std::make_shared<BusyGuard>(how.window, how.message);
  auto* queue = new StepQueue(std::move(steps), settings_arguments().text(), how.window);
  if (how.loading_dialog) {
    if (LoadingDialog* dialog = LoadingDialog::current()) {
      QObject::connect(dialog, &LoadingDialog::cancel_requested, queue, &StepQueue::cancel);
      dialog->show();
    }
    QObject::connect(queue, &StepQueue::progress, queue,
                     [](int percent, const QString& text) { set_load_progress(percent, text); });
  }
  QObject::connect(queue, &StepQueue::show_error, queue,
                   [](const api_error& error) { ErrorDialog::show_error(error); });
  QObject::connect(queue, &StepQueue::finished, queue,
                   [queue, guard, how = std::move(how)](const StepOutcome& outcome) {
                     if (how.finishing) how.finishing(outcome);
                     if (outcome.end == StepOutcome::End::tool_failure)
                       guard->keep_failure(outcome.failed_run);
                     guard->release();
                     queue->deleteLater();
                     if (how.done) how.done(outcome);
                   });
  queue->start();
  return queue;
}

void run_busy_request(QWidget* window, const QString& message, int command, const QString& params,
                      std::function<void(const ToolResult&)> done) {
  auto guard = std::make_shared<BusyGuard>(window, message);
  // Under way for tool_busy until `done` has returned, as a single run is.
  auto activity = std::make_shared<ToolActivity>();
  const QString options = settings_arguments().text();
  ToolSession::instance()->send(
      {command, params, options}, options, window,
      [guard, activity, done = std::move(done)](quint64, const ToolResult& result) {
        guard->keep_failure(result);
        guard->release();
        if (done) done(result);
      });
}

void run_busy_single(QWidget* window, const QString& message, int command, const QString& params,
                     const QString& input, std::function<void(const ToolResult&)> done) {
  auto guard = std::make_shared<BusyGuard>(window, message);
  run_single(command, params, settings_arguments().text(), input, window,
             [guard, done = std::move(done)](const ToolResult& result) {
               guard->keep_failure(result);
               guard->release();
               if (done) done(result);
             });
}
