#include "tarnwick/tool/tool_process.h"

#include <QProcess>
#include <QTimer>

#include "tarnwick/tool/output_lines.h"

ToolProcess::ToolProcess(const ToolCommand& command, const QString& input_text, Limits limits)
    : process_(new QProcess(this)), time_limit_(new QTimer(this)), limits_(limits) {
  // The child inherits tarnwick's working folder. Its standard error is read for the reason of a
  // failure; what passes the bound is drained and dropped.
  prepare_tool_process(*process_, command);
  end_child_with_parent(*process_);
  connect(process_, &QProcess::readyReadStandardOutput, this, &ToolProcess::read_output);
  connect(process_, &QProcess::readyReadStandardError, this,
          [this] { errors_.append(process_->readAllStandardError()); });
  connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    // Only a failed start ends the run here; a crash or a read error is followed by finished().
    if (error != QProcess::FailedToStart) return;
    failure_ = ToolFailure::not_started;
    detail_ = process_->errorString();
    finish();
  });
  connect(process_, &QProcess::finished, this, [this](int exit_code, QProcess::ExitStatus status) {
    read_output();
    errors_.append(process_->readAllStandardError());
    // A tool that died, or gave up without saying why, has printed nothing to rely on.
    const bool by_signal = status == QProcess::CrashExit;
    if (failure_ == ToolFailure::none &&
        (by_signal || (exit_code != 0 && !OutputLines::from_bytes(output_).has_error()))) {
      failure_ = ToolFailure::crashed;
      exit_code_ = exit_code;
      crash_signal_ = by_signal;
      output_ = QByteArray();
    }
    finish();
  });

  time_limit_->setSingleShot(true);
  connect(time_limit_, &QTimer::timeout, this, [this] { fail(ToolFailure::time_limit); });

  process_->start(QIODevice::ReadWrite);
  if (finished_) return;  // failed to start
  time_limit_->start(limits_.time);
  if (!input_text.isEmpty()) {
    QByteArray line = input_text.toUtf8();
    line.append("\r\n");
    process_->write(line);
    // The copy holds the password of a login check: do not leave it in freed memory.
    line.fill('\0');
  }
  process_->closeWriteChannel();
}

ToolProcess::~ToolProcess() {
  // Normally released after finished(); should it go earlier (program end), the child must not
  // outlive it. QProcess's own destructor kills the child and waits for it.
  process_->disconnect(this);
}

void ToolProcess::end_now() { fail(ToolFailure::ended); }

void ToolProcess::read_output() {
  if (failure_ != ToolFailure::none) {
    // The run has failed and its child is being ended: what it still writes is dropped, so the
    // pipe never fills and holds it up.
    process_->readAllStandardOutput();
    return;
  }
  const qsizetype room = limits_.output - output_.size();
  const QByteArray chunk = process_->read(room + 1);
  if (chunk.size() > room) {
    fail(ToolFailure::output_limit);
    return;
  }
  // A read takes everything buffered unless that is more than the limit allows.
  output_.append(chunk);
}

void ToolProcess::fail(ToolFailure failure) {
  if (finished_ || failure_ != ToolFailure::none) return;
  failure_ = failure;
  output_ = QByteArray();
  time_limit_->stop();
  if (process_->state() == QProcess::NotRunning) {
    finish();
    return;
  }
  // Politely first; a tool that does not end in time is killed. The run is over once the child
  // has ended (finished), so at most one child exists at any time.
  process_->terminate();
  QTimer::singleShot(kill_grace, process_, [p = process_] {
    if (p->state() != QProcess::NotRunning) p->kill();
  });
}

void ToolProcess::finish() {
  if (finished_) return;
  finished_ = true;
  time_limit_->stop();
  emit finished();
}
