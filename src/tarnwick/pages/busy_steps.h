#pragma once
// Runs a load or an action for a window: its steps on the tool session (StepQueue) while a
// BusyGuard holds the window busy, the loading dialog following the steps where asked, and
// what the queue hands up shown here: an error the user should see in the error dialog (modally,
// the next step waits for it), a failed tool run in a message box once the overlay is gone.
//
//   run_busy_steps(context_,
//                  {.window = window(),
//                   .done = [this](const StepOutcome& outcome) { if (outcome.completed()) ...; }},
//                  std::move(steps));

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "tarnwick/tool/single_run.h"
#include "tarnwick/tool/step_queue.h"

class ErrorDialog;
class LoadingDialog;
class WaitOverlay;

// What the loads and actions of one main window run with: its tool runs, the wait overlay laid
// over a busy window, the loading dialog and the error dialog. The main window owns them and
// hands this to its pages and dialogs when it creates them. A part that is null is done without:
// no overlay, the busy window is only disabled; no loading dialog, no progress is shown; no
// error dialog, a passing one shows the error. Runs need the tool runs.
struct RunContext {
  QPointer<ToolRuns> tools{};
  QPointer<WaitOverlay> overlay{};
  QPointer<LoadingDialog> loading{};
  QPointer<ErrorDialog> errors{};
};

struct BusySteps {
  QWidget* window = nullptr;    // held busy while the steps run; owns the queue
  QString message{};            // shown on the wait overlay; may be empty
  bool loading_dialog = false;  // show the loading dialog, follow the progress, let it cancel
  // With the loading dialog: the load's last report, at 100 % as the steps end, which closes it.
  QString last_progress = QStringLiteral("Done");
  // The one end hook, called once for every outcome: after the steps have ended, the loading
  // dialog has had the last report, the window is usable again (overlay gone, focus back) and a
  // failed tool run has been told. The queue is gone by then. What a load does with everything
  // it read while the window is still busy goes into a last step of its own (bind_step).
  std::function<void(const StepOutcome&)> done{};
};

// Starts the steps and returns at once; the queue lives until its end (or its window's end).
// Without tool runs in `context` nothing starts and nullptr is returned.
StepQueue* run_busy_steps(const RunContext& context, BusySteps how, std::vector<ToolStep> steps);

// One request on the tool session under a BusyGuard over `window` showing `message` (a check of
// the login dialog, whose answer the dialog reads itself: nothing is shown for an error in it);
// `done` gets its result once the window is usable again and a failed run has been told. Returns
// at once.
void run_busy_request(const RunContext& context, QWidget* window, const QString& message,
                      int command, const QString& params,
                      std::function<void(const ToolResult&)> done);

// One single run (a login check whose password only standard input can carry) under a BusyGuard
// over `window` showing `message`; `done` gets its result once the window is usable again and a
// failed run has been told. Returns at once.
void run_busy_single(const RunContext& context, QWidget* window, const QString& message,
                     int command, const QString& params, const QString& input,
                     std::function<void(const ToolResult&)> done);
