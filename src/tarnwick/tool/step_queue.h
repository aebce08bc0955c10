#pragma once
// A load or an action as a table of steps, run one after the other on the tool session. Each
// step names its command, makes its parameters from what earlier steps read, reports its
// progress, and reads its answer; the queue sends the step, and the answer's arrival (the
// session's reply to that request) starts the next one. Nobody waits: between steps the event loop
// runs as usual.
//
//   std::vector<ToolStep> steps;
//   steps.push_back({.command = command_number::server_get_details,
//                    .make = [this](ArgumentString& params, ArgumentString&) {
//                      params.add(u"srv_id", *selected_server_id());
//                    },
//                    .percent = 0,
//                    .progress = QStringLiteral("Loading server data"),
//                    .read = [this](const OutputLines& out) {
//                      name = out.value(labels::server_details::server_name);
//                    }});
//
// How a run ends (StepOutcome): every step ran; a step's answer held an error and the step
// stops the queue on it; the error was one that every later run would repeat (no connection,
// an outdated tool, a refused login: see is_lasting_failure), which always stops the queue; the
// tool failed (not started, a bound, a crash); or the queue was cancelled, which lets the
// running request end and sends nothing more. The queue shows nothing: errors the user should
// see go up through show_error(), progress through progress(), and the end through finished().

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "common/command_table.h"
#include "tarnwick/tool/api_error.h"
#include "tarnwick/tool/argument_string.h"
#include "tarnwick/tool/single_run.h"
#include "tarnwick/tool/tool_result.h"

struct ToolStep {
  int command = 0;
  // As the step's turn comes: takes over what the steps before it read (the records a page
  // shows from several answers). Runs also when the step is then skipped.
  std::function<void()> begin{};
  // Whether the step is sent, asked after `begin`; a step that is not sent is passed over.
  // Without it the step is always sent.
  std::function<bool()> runs{};
  // Adds the parameters (and options beyond the settings file, such as output_file) from what
  // earlier steps read, and nothing else. Without it the step is sent without parameters.
  std::function<void(ArgumentString& params, ArgumentString& options)> make{};
  // Reported through progress() as the step's turn comes, also when it is then skipped; a
  // negative percentage reports nothing.
  int percent = -1;
  QString progress{};
  // An error in the answer goes up through show_error() (true) or is kept quiet (false).
  bool show_error = true;
  // An error in the answer ends the queue (true) or the queue goes on with the next step.
  bool stop_on_error = false;
  // The answer, when it holds no error.
  std::function<void(const OutputLines& output)> read{};
  // The answer, when it holds an error (after show_error, if shown).
  std::function<void(const OutputLines& output)> read_error{};
};

// A step's `make` that sends `pairs`, a parameter string built and checked before the step
// runs (what a dialog or page has just read from its fields).
[[nodiscard]] inline std::function<void(ArgumentString&, ArgumentString&)> send_pairs(
    QString pairs) {
  return [pairs = std::move(pairs)](ArgumentString& params, ArgumentString&) {
    params.add_pairs(pairs);
  };
}

struct StepOutcome {
  enum class End { completed, stopped_on_error, lasting_failure, tool_failure, cancelled };
  End end = End::completed;
  // The failed run for End::tool_failure.
  ToolResult failed_run{};
  // A step sent a change whose answer did not come back whole (is_unconfirmed_change): the
  // provider may have made it. Whoever sent it closes the form it came from (a second Save would
  // send it again) and reloads what it shows, so that the customer sees what is true.
  bool change_unconfirmed = false;

  [[nodiscard]] bool completed() const { return end == End::completed; }
};

// Whether the output reports a failure that every later run of the same session would repeat:
// the line "error: Unable to connect to the server!", the line of an outdated tool, or a refused
// login (the catalogue's authentication codes 10031 to 10036).
[[nodiscard]] bool is_lasting_failure(const OutputLines& output);

// Whether the output reports a change that went out but whose answer did not come back whole:
// the line "error: The connection ended after the change was sent; it may have been made.
// Reload to see." Later runs do not repeat it: the load or the session goes on.
[[nodiscard]] bool is_unconfirmed_change(const OutputLines& output);

class StepQueue : public QObject {
  Q_OBJECT

 public:
  // `settings_options` is the options string of every step (the settings file); the session is
  // started with it too.
  StepQueue(std::vector<ToolStep> steps, QString settings_options, QObject* parent = nullptr);
  ~StepQueue() override;

  // Sends the first step. Its progress is reported before this returns; answers come later.
  void start();
  // Ends the run after the request under way: its answer is still read, nothing more is sent,
  // and the run ends as cancelled. Does nothing once the run has ended.
  void cancel();

  [[nodiscard]] bool running() const { return started_ && !ended_; }

 signals:
  void progress(int percent, const QString& text);
  // An error the user should see; the handler may show it modally, the next step waits for it.
  void show_error(const api_error& error);
  // Emitted once, at the end; the queue may be deleted from the handler.
  void finished(const StepOutcome& outcome);

 private:
  void next();
  void take_answer(quint64 id, const ToolResult& result);
  void finish(const StepOutcome& outcome);

  std::vector<ToolStep> steps_;
  QString settings_options_;
  std::size_t index_ = 0;
  quint64 waiting_for_ = 0;
  bool started_ = false;
  bool cancelled_ = false;
  bool ended_ = false;
  bool change_unconfirmed_ = false;
  std::unique_ptr<ToolActivity> activity_;
};
