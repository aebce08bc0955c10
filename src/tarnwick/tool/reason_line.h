#pragma once
// What tarncli says on standard error about a failure: the line "reason: " + its cause, written
// beside a failure line that hides the cause ("Connection failed!"). tarnwick keeps at most
// max_error_bytes of a run's standard error (or of one request of a session) and shows the last
// reason line under the catalogue text of the error dialog.

#include <QByteArray>
#include <QObject>
#include <QString>

class StandardErrorText {
 public:
  // The most of a run's (or request's) standard error that is kept; the rest is dropped.
  static constexpr qsizetype max_error_bytes = 4096;

  // Adds what arrived, as far as the bound allows.
  void append(const QByteArray& bytes);
  void clear() { bytes_.clear(); }

  // The text after "reason: " of the last whole line that starts so, its control characters
  // dropped; empty when there is none.
  [[nodiscard]] QString last_reason() const;

 private:
  QByteArray bytes_;
};

// The standard error of a session's child as a pipe of tarnwick's own, read without waiting: the
// child writes a request's reason line before the request's answer, so once the answer has been
// read, drain() finds the line in the pipe, whatever order the event loop would have told them
// in. Owned by the child's QProcess; the descriptors close with it. GUI thread only.
class QSocketNotifier;

class StandardErrorPipe : public QObject {
  Q_OBJECT

 public:
  explicit StandardErrorPipe(QObject* parent);
  ~StandardErrorPipe() override;
  StandardErrorPipe(const StandardErrorPipe&) = delete;
  StandardErrorPipe& operator=(const StandardErrorPipe&) = delete;

  // The end the child writes to (made its standard error between fork and exec); -1 when the
  // pipe could not be made. Closed in tarnwick by close_write_end once the child has started.
  [[nodiscard]] int write_fd() const { return write_fd_; }
  void close_write_end();
  // Reads everything the pipe holds now, without waiting, and hands it to arrived().
  void drain();

 signals:
  void arrived(const QByteArray& bytes);

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
};
