#pragma once
// One run of tarncli as a child process: starts it, feeds its standard input, collects its
// standard output, and ends it when it outlives its time or writes more than it may. It has no
// UI: how the run went is read from failure(), detail() and output() after finished().
//
// The child's pipes are served through the process's notifications, which arrive on the GUI
// thread's own event loop, so no thread of its own is needed and nobody waits for it. The child
// never outlives its owner: the destructor ends it, and on Linux the child is also ended by the
// kernel when tarnwick dies without cleaning up.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>

#include "tarnwick/tool/reason_line.h"
#include "tarnwick/tool/tool_command.h"

class QProcess;
class QTimer;

// How a run ended, when not as a normal exit with its output collected.
enum class ToolFailure {
  none,          // the tool ran and ended on its own; output() is everything it wrote
  not_started,   // the program could not be started; detail() holds the platform's message
  time_limit,    // it ran longer than its time limit and was ended
  output_limit,  // it wrote more than the output limit and was ended
  ended,         // it was ended because tarnwick is ending (end_now)
  crashed,       // it ended by a signal, or with a non-zero exit status and no "error: " line
};

class ToolProcess : public QObject {
  Q_OBJECT

 public:
  // Generous bounds: tarncli's own network steps are bounded well below them.
  static constexpr std::chrono::milliseconds default_time_limit{120'000};
  // NOLINTNEXTLINE(bugprone-implicit-widening-of-multiplication-result): a constant in range
  static constexpr qsizetype default_output_limit = 64 * 1024 * 1024;
  // Time a child gets to end after the polite request before it is killed.
  static constexpr std::chrono::milliseconds kill_grace{2'000};

  struct Limits {
    std::chrono::milliseconds time = default_time_limit;
    qsizetype output = default_output_limit;
  };

  // Starts `command` (program, argument vector, environment) at once. When
  // `input_text` is not empty it is written to the child's standard input followed by CR LF;
  // standard input is closed in every case, so the tool never waits for input. Standard error
  // is read for the reason of a failure, at most StandardErrorText::max_error_bytes of it.
  ToolProcess(const ToolCommand& command, const QString& input_text, Limits limits);
  ~ToolProcess() override;

  // Ends a running child now (terminate, then kill after kill_grace) and reports the run as
  // ToolFailure::ended. Nothing happens once the run has finished.
  void end_now();

  // True once the run is over: the child has ended and its output is drained, or the start has
  // failed, or the child was ended by a limit or by end_now.
  [[nodiscard]] bool is_finished() const { return finished_; }
  [[nodiscard]] ToolFailure failure() const { return failure_; }
  // The platform's message for not_started; empty otherwise.
  [[nodiscard]] const QString& detail() const { return detail_; }
  // Everything the child wrote on standard output; empty after any failure.
  [[nodiscard]] const QByteArray& output() const { return output_; }
  // The cause it named on standard error for a failure ("reason: " line); empty when none.
  [[nodiscard]] QString reason() const { return errors_.last_reason(); }
  // For ToolFailure::crashed: the exit status, or the signal when crash_signal() is set.
  [[nodiscard]] int exit_code() const { return exit_code_; }
  [[nodiscard]] bool crash_signal() const { return crash_signal_; }

 signals:
  // Emitted once, when is_finished() becomes true and the results are in place.
  void finished();

 private:
  void read_output();
  void fail(ToolFailure failure);
  void finish();

  QProcess* process_;  // child of this object
  QTimer* time_limit_;
  Limits limits_;
  QByteArray output_;
  StandardErrorText errors_;
  QString detail_;
  ToolFailure failure_ = ToolFailure::none;
  int exit_code_ = 0;
  bool crash_signal_ = false;
  bool finished_ = false;
};
