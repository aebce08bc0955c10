#include "tarnwick/cmd_thread.h"

#include <QProcess>

cmd_thread::cmd_thread(const QString& program, const QStringList& arguments,
                       const QString& input_text)
    : process_(new QProcess(this)) {
  // The child inherits tarnwick's working folder and environment. Its standard error is not read.
  process_->setStandardErrorFile(QProcess::nullDevice());
  connect(process_, &QProcess::readyReadStandardOutput, this, &cmd_thread::read_output);
  connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    // Only a failed start ends the run here; a crash or a read error is followed by finished().
    if (error != QProcess::FailedToStart) return;
    failure_ = process_->errorString();
    hand_over();
  });
  connect(process_, &QProcess::finished, this, [this] {
    read_output();
    hand_over();
  });

  process_->start(program, arguments, QIODevice::ReadWrite);
  if (!input_text.isEmpty()) {
    QByteArray line = input_text.toUtf8();
    line.append("\r\n");
    process_->write(line);
    // The copy holds the password of a login check: do not leave it in freed memory.
    line.fill('\0');
  }
  process_->closeWriteChannel();
}

cmd_thread::~cmd_thread() {
  // A run releases its worker only after the hand-over; should it go earlier (program end), the
  // child must not outlive it.
  if (process_->state() != QProcess::NotRunning) {
    process_->disconnect(this);
    process_->kill();
  }
}

void cmd_thread::read_output() { output_.append(process_->readAllStandardOutput()); }

void cmd_thread::hand_over() {
  if (handed_over_) return;
  handed_over_ = true;
  emit finished_run();
}
