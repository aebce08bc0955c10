#pragma once
// A load or an action as a table of steps, run one after the other on the tool session. Each
// step names its command, makes its parameters from what earlier steps read, reports its
// progress, and reads its answer; the queue sends the step, and the answer's arrival (the
// session's reply to that request) starts the next one. Steps marked `together` that follow each
// other need nothing but what was read before the first of them: they are sent at once, the
// tool runs them side by side, and their answers are read in the order of the steps. Nobody
// waits: between steps the event loop runs as usual.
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
// see go up through show_error(), a step's notice through tell(), progress through progress(),
// and the end through finished(). Whoever shows an error or a notice modally holds the queue
// from the signal's handler (hold) and opens the box from the event loop afterwards, never
// inside the handler; the queue goes on where it stopped once resume() is called.

#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "common/command_table.h"
#include "tarnwick/tool/api_error.h"
#include "tarnwick/tool/argument_string.h"
#include "tarnwick/tool/single_run.h"
#include "tarnwick/tool/tool_result.h"

// A message for the customer between a step's answer and the next step ("Ticket successfully
// created"): `text` in an information box captioned `caption` over the window the steps run
// for; `then` runs once it has been seen, before the next step.
struct StepNotice {
  QString caption{};
  QString text{};
  std::function<void()> then{};
};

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
  // The step needs nothing that the steps just before it read, as long as they are marked
  // together too: a run of such steps is sent at once as the first one's turn comes (its
  // followers' `runs` and `make` are asked then), while each one's `begin`, progress and answer
  // still come in turn.
  bool together = false;
  // An error in the answer goes up through show_error() (true) or is kept quiet (false).
  bool show_error = true;
  // An error in the answer ends the queue (true) or the queue goes on with the next step.
  bool stop_on_error = false;
  // The answer, when it holds no error.
  std::function<void(const OutputLines& output)> read{};
  // The answer, when it holds an error (after show_error, if shown).
  std::function<void(const OutputLines& output)> read_error{};
  // What the customer is told once the answer was read without error (after `read`), handed up
  // through tell(); none when it gives no text.
  std::function<StepNotice()> notice{};
};

// A step's `make` that sends `pairs`, a parameter string built and checked before the step
// runs (what a dialog or page has just read from its fields).
[[nodiscard]] inline std::function<void(ArgumentString&, ArgumentString&)> send_pairs(
    QString pairs) {
  return [pairs = std::move(pairs)](ArgumentString& params, ArgumentString&) {
    params.add_pairs(pairs);
  };
}

// A step that sends nothing: `bind` runs as its turn comes, once the answers of the steps
// before it have been read (what a load does with everything it read, before it ends as
// completed). A run that ends earlier never comes to it.
[[nodiscard]] inline ToolStep bind_step(std::function<void()> bind) {
  return {.begin = std::move(bind), .runs = [] { return false; }};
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
  // The steps run on the session of `runs` and count as under way there (ToolRuns::busy).
  // `settings_options` is the options string of every step (the settings file); the session is
  // started with it too.
  StepQueue(ToolRuns& runs, std::vector<ToolStep> steps, QString settings_options,
            QObject* parent = nullptr);
  ~StepQueue() override;

  // Sends the first step. Its progress is reported before this returns; answers come later.
  void start();
  // Ends the run after the request under way: its answer is still read, nothing more is sent
  // (the steps sent with it but not yet written never go out), and the run ends as cancelled.
  // Does nothing once the run has ended.
  void cancel();

  // Called from the handler of show_error or tell: the queue stops after the signal, reading
  // no answer and sending nothing, until resume() is called. Does nothing elsewhere.
  void hold();
  // Goes on after hold(): the rest of the step whose error or notice was handed up (its
  // read_error, or its notice's `then`), then the next step. Does nothing unless held.
  void resume();
  [[nodiscard]] bool held() const { return held_; }

  [[nodiscard]] bool running() const { return started_ && !ended_; }

 signals:
  void progress(int percent, const QString& text);
  // An error the user should see. Unless the handler holds the queue, the step goes on at once.
  void show_error(const api_error& error);
  // A step's notice for the customer. Unless the handler holds the queue, its `then` runs and the
  // queue goes on at once.
  void tell(const StepNotice& notice);
  // Emitted once, at the end; the queue may be deleted from the handler.
  void finished(const StepOutcome& outcome);

 private:
  void next();
  void take_answer(quint64 id, const ToolResult& result);
  // Reads the answer of the current step; false when the run ended (or the queue was deleted)
  // or is held.
  bool read_answer(const ToolResult& result);
  // The part of a step's error after show_error: a lasting failure ends the run, read_error,
  // stop_on_error. False when the run ended.
  bool after_error(const OutputLines& output, bool lasting);
  // After a signal that may have held the queue: keeps `rest` for resume() when held (false),
  // runs it otherwise and gives what it gives.
  bool go_on_unless_held(std::function<bool()> rest);
  void finish(const StepOutcome& outcome);
  // Sends step `index` and remembers it as under way.
  void send(std::size_t index);
  // Forgets the steps sent and not yet answered, from the `keep`-th on.
  void drop_sent(std::size_t keep);

  QPointer<ToolRuns> runs_;
  std::vector<ToolStep> steps_;
  QString settings_options_;
  std::size_t index_ = 0;
  // The steps sent and not yet read, in order: the step's index and its request (0: passed over,
  // its `runs` said no).
  struct Sent {
    std::size_t index;
    quint64 id;
  };
  std::deque<Sent> sent_;
  // Answers that came while an earlier step's answer was being read, by request.
  std::map<quint64, ToolResult> arrived_;
  bool reading_ = false;
  bool started_ = false;
  bool cancelled_ = false;
  bool ended_ = false;
  bool change_unconfirmed_ = false;
  bool may_hold_ = false;  // inside the handler of show_error or tell
  bool held_ = false;
  std::function<bool()> rest_;  // what resume() runs first
  std::unique_ptr<ToolRuns::Activity> activity_;
};
