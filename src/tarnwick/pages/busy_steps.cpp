/*
 * Ties tool work to a window's busy state. A BusyGuard is created first, its shared pointer
 * travels in the completion callback, and that callback hands over a failure, releases the guard
 * and then calls `done`. Work in several steps goes through a StepQueue, a single request straight
 * to the session and a single run to ToolRuns. Without tool runs nothing starts and `done` is not
 * called.
 */
#include "tarnwick/pages/busy_steps.h"

#include <QMessageBox>
#include <QTimer>
#include <memory>

#include "tarnwick/dialogs/error_dialog.h"
#include "tarnwick/dialogs/loading_dialog.h"
#include "tarnwick/tool/tool_session.h"
#include "tarnwick/user_folders.h"
#include "tarnwick/widgets/busy_guard.h"

StepQueue* run_busy_steps(const RunContext& context, BusySteps how, std::vector<ToolStep> steps) {
  if (!context.tools) return nullptr;
  // The guard notes the control that has the keyboard before the loading dialog takes it.
  auto guard = std::make_shared<BusyGuard>(how.window, context.overlay, how.message);
  auto* queue =
      new StepQueue(*context.tools, std::move(steps), settings_arguments().text(), how.window);
  if (how.loading_dialog) {
    if (LoadingDialog* dialog = context.loading) {
      QObject::connect(dialog, &LoadingDialog::cancel_requested, queue, &StepQueue::cancel);
      dialog->show();
      QObject::connect(queue, &StepQueue::progress, dialog, &LoadingDialog::set_progress);
    }
  }
  // Errors and notices are shown from the event loop once the queue has handed them up and
  // stopped; it goes on when the box is closed.
  const QPointer<ErrorDialog> errors = context.errors;
  QObject::connect(queue, &StepQueue::show_error, queue, [queue, errors](const api_error& error) {
    // Held before the box is scheduled, so the queue waits until resume() after the box. With the
    // queue as the timer's context, the callback is dropped if the queue is destroyed first.
    queue->hold();
    QTimer::singleShot(0, queue, [queue, errors, error] {
      show_api_error(errors, error);
      queue->resume();
    });
  });
  const QPointer<QWidget> window = how.window;
  QObject::connect(queue, &StepQueue::tell, queue, [queue, window](const StepNotice& notice) {
    queue->hold();
    QTimer::singleShot(0, queue, [queue, window, notice] {
      QMessageBox::information(window, notice.caption, notice.text);
      queue->resume();
    });
  });
  // Null unless this run asked for the loading dialog, so the last report below does not reach a
  // dialog that another run is using.
  const QPointer<LoadingDialog> loading = how.loading_dialog ? context.loading : nullptr;
  QObject::connect(queue, &StepQueue::finished, queue,
                   [queue, guard, loading, how = std::move(how)](const StepOutcome& outcome) {
                     if (loading) loading->set_progress(100, how.last_progress);
                     // The guard must have the failed run before release(). The queue is still
                     // emitting this signal, hence deleteLater(), and `done` comes last because it
                     // may start another run on the same window.
                     if (outcome.end == StepOutcome::End::tool_failure)
                       guard->keep_failure(outcome.failed_run);
                     guard->release();
                     queue->deleteLater();
                     if (how.done) how.done(outcome);
                   });
  // Started only after the connections above; a signal emitted earlier would have no receiver.
  queue->start();
  return queue;
}

void run_busy_request(const RunContext& context, QWidget* window, const QString& message,
                      int command, const QString& params,
                      std::function<void(const ToolResult&)> done) {
  if (!context.tools) return;
  auto guard = std::make_shared<BusyGuard>(window, context.overlay, message);
  // Under way for ToolRuns::busy until `done` has returned, as a single run is.
  auto activity = std::make_shared<ToolRuns::Activity>(*context.tools);
  const QString options = settings_arguments().text();
  context.tools->session().send(
      {command, params, options}, options, window,
      [guard, activity, done = std::move(done)](quint64, const ToolResult& result) {
        guard->keep_failure(result);
        guard->release();
        if (done) done(result);
      });
}

void run_busy_single(const RunContext& context, QWidget* window, const QString& message,
                     int command, const QString& params, const QString& input,
                     std::function<void(const ToolResult&)> done) {
  if (!context.tools) return;
  auto guard = std::make_shared<BusyGuard>(window, context.overlay, message);
  context.tools->run_single(command, params, settings_arguments().text(), input, window,
                            [guard, done = std::move(done)](const ToolResult& result) {
                              guard->keep_failure(result);
                              guard->release();
                              if (done) done(result);
                            });
}
