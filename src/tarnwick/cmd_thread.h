#pragma once
// The worker of one tool run: starts tarncli as a child process and collects everything it writes
// on standard output.
//
// The child's pipes are read through the process's notifications, which arrive on the GUI thread
// while run_tool waits by serving events, so the worker needs no thread of its own and touches
// nothing but its own fields. It is owned and released by the run that created it.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;

class cmd_thread : public QObject {
  Q_OBJECT

 public:
  // Starts `program` with `arguments` as an argument vector (no shell, no quoting) at once. When
  // `input_text` is not empty it is written to the child's standard input followed by CR LF;
  // standard input is closed in every case, so the tool never waits for input.
  cmd_thread(const QString& program, const QStringList& arguments, const QString& input_text);
  ~cmd_thread() override;

  // True once the child has ended and its output is drained, or once the start has failed.
  [[nodiscard]] bool handed_over() const { return handed_over_; }
  // Everything the child wrote on standard output (empty after a failed start).
  [[nodiscard]] const QByteArray& output() const { return output_; }
  // The platform's message when the child could not be started; empty otherwise.
  [[nodiscard]] const QString& failure() const { return failure_; }

 signals:
  // Emitted once, after output() or failure() is in place.
  void finished_run();

 private:
  void read_output();
  void hand_over();

  QProcess* process_;  // child of this object
  QByteArray output_;
  QString failure_;
  bool handed_over_ = false;
};
