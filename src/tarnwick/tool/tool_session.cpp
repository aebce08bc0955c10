#include "tarnwick/tool/tool_session.h"

#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <charconv>

#include "common/command_kind.h"
#include "common/command_table.h"
#include "tarnwick/tool/tool_command.h"
#include "tarnwick/tool/tool_config.h"

namespace {

// "done S N" LF: two numbers of at most 20 digits each.
constexpr qsizetype max_done_line = 48;

// Reads a decimal number that is the whole of `text`; false for anything else.
template <typename Number>
bool read_decimal(QByteArrayView text, Number& value) {
  if (text.isEmpty() || text.size() > 19) return false;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end;
}

}  // namespace

ToolSession::ToolSession(QObject* parent) : QObject(parent), request_timer_(new QTimer(this)) {
  request_timer_->setSingleShot(true);
  connect(request_timer_, &QTimer::timeout, this,
          [this] { fail_running(ToolFailure::time_limit); });
}

ToolSession::~ToolSession() {
  // At the program's end: the children end now, the running one's request is not answered.
  // An idle child is ended as the protocol ends it (end of input, which closes its connection
  // cleanly); one that does not end at once is killed.
  for (QProcess* child : findChildren<QProcess*>()) {
    child->disconnect(this);
    if (child->state() == QProcess::NotRunning) continue;
    child->closeWriteChannel();
    if (child->waitForFinished(500)) continue;
    child->kill();
    child->waitForFinished(int(ToolProcess::kill_grace.count()));
  }
}

qint64 ToolSession::child_pid() const { return child_ ? child_->processId() : 0; }

quint64 ToolSession::send(const ToolRequest& request, const QString& session_options,
                          QObject* context, Reply reply) {
  const quint64 id = next_id_++;
  receivers_[id] = {context, std::move(reply)};
  queue_.push_back({id, request, session_options});
  // Written from the event loop, so that an answer (or a failed start) never arrives inside
  // this call.
  QTimer::singleShot(0, this, &ToolSession::write_next);
  return id;
}

void ToolSession::drop(quint64 id) {
  if (id == 0) return;
  for (Written& w : written_)
    if (w.pending.id == id) w.dropped = true;
  receivers_.erase(id);
  std::erase_if(queue_, [id](const Pending& p) { return p.id == id; });
}

void ToolSession::end_session() {
  if (!written_.empty()) {
    end_after_answer_ = true;
    return;
  }
  retire_child();
}

void ToolSession::end_logged_in_session() {
  if (child_ && child_logged_in_) end_session();
}

void ToolSession::end_now() {
  fail_queued(ToolFailure::ended, {});
  if (!written_.empty()) fail_running(ToolFailure::ended);
}

void ToolSession::answer_oldest(ToolResult result) {
  const Written oldest = written_.front();
  written_.pop_front();
  if (!oldest.dropped) hand_out(oldest.pending.id, std::move(result));
}

void ToolSession::hand_out(quint64 id, ToolResult result) {
  QTimer::singleShot(0, this, [this, id, result = std::move(result)] {
    const auto found = receivers_.find(id);
    if (found == receivers_.end()) return;  // dropped meanwhile
    const Receiver receiver = std::move(found->second);
    receivers_.erase(found);
    if (receiver.context && receiver.reply) receiver.reply(id, result);
  });
}

void ToolSession::fail_queued(ToolFailure failure, const QString& detail) {
  while (!queue_.empty()) {
    ToolResult result;
    result.program = program_.isEmpty() ? tool_path() : program_;
    result.failure = failure;
    result.detail = detail;
    hand_out(queue_.front().id, std::move(result));
    queue_.pop_front();
  }
}

void ToolSession::write_next() {
  if (queue_.empty()) return;
  if (tool_runs_stopped()) {
    if (written_.empty()) fail_queued(ToolFailure::ended, {});
    return;
  }
  while (!queue_.empty() && written_.size() < max_written &&
         (written_.empty() || running_failure_ == ToolFailure::none)) {
    const Pending& front = queue_.front();
    const QByteArray command = command_name(front.request.command).toUtf8();
    const bool read = command_is_read(std::string_view(command.constData(), command.size()));
    // A change waits for every answer under way, and nothing goes out beside it.
    if (!written_.empty() && (!read || !written_.front().read || !written_.back().read)) return;
    const bool retire =
        child_ && (child_options_ != front.session_options || program_ != tool_path() ||
                   program_generation_ != tool_path_generation());
    if (retire && !written_.empty()) return;  // the new child starts once these are answered

    Pending next = std::move(queue_.front());
    queue_.pop_front();
    const QByteArray params = next.request.params.toUtf8();
    const QByteArray options = next.request.options.toUtf8();
    if (command.size() > max_command || params.size() > max_params ||
        options.size() > max_options) {
      // The session would end on it; the request is refused here and nothing is sent.
      ToolResult result;
      result.program = tool_path();
      result.failure = ToolFailure::not_started;
      result.detail = QStringLiteral("The request is longer than the program accepts.");
      hand_out(next.id, std::move(result));
      continue;
    }
    if (retire) retire_child();
    if (!child_) start_child(next.session_options);
    if (written_.empty()) {
      running_failure_ = ToolFailure::none;
      buffer_.clear();
      body_size_ = -1;
      request_timer_->start(tool_limits().time);
      errors_.clear();
    }
    if (next.request.command != command_number::check_client_version) child_logged_in_ = true;
    written_.push_back({std::move(next), read});

    const QByteArray frame = "run " + QByteArray::number(command.size()) + ' ' +
                             QByteArray::number(params.size()) + ' ' +
                             QByteArray::number(options.size()) + '\n' + command + params + options;
    child_->write(frame);
    // A child that could not start has failed everything written to it.
    if (!child_) return;
  }
}

void ToolSession::start_child(const QString& session_options) {
  const ToolCommand command = session_command(session_options, idle_limit.count());
  program_ = command.program;
  program_generation_ = tool_path_generation();
  child_options_ = session_options;
  child_logged_in_ = false;
  child_ = new QProcess(this);
  prepare_tool_process(*child_, command);
  // The child ends with tarnwick. Its standard error goes to a pipe of the session's own
  // (reason_line.h), read at each answer.
  child_->setStandardErrorFile(QProcess::nullDevice());
  auto* errors = new StandardErrorPipe(child_);
  error_pipe_ = errors;
  end_child_with_parent(*child_, errors->write_fd());
  QProcess* child = child_;
  connect(child, &QProcess::readyReadStandardOutput, this, [this, child] {
    if (child == child_) read_answer();
  });
  // The child writes a request's reason line before its answer; what arrives between two answers
  // belongs to the requests under way.
  connect(errors, &StandardErrorPipe::arrived, this, [this, child](const QByteArray& bytes) {
    if (child == child_ && !written_.empty()) errors_.append(bytes);
  });
  connect(child, &QProcess::finished, this,
          [this, child](int exit_code, QProcess::ExitStatus status) {
            if (child == child_) child_ended(exit_code, status == QProcess::CrashExit);
          });
  connect(child, &QProcess::errorOccurred, this, [this, child](QProcess::ProcessError error) {
    // Only a failed start ends the child here; a crash is followed by finished().
    if (error != QProcess::FailedToStart || child != child_) return;
    const QString detail = child->errorString();
    child_ = nullptr;
    child->deleteLater();
    request_timer_->stop();
    while (!written_.empty()) {
      ToolResult result;
      result.program = program_;
      result.failure = ToolFailure::not_started;
      result.detail = detail;
      answer_oldest(std::move(result));
    }
    running_failure_ = ToolFailure::none;
    QTimer::singleShot(0, this, &ToolSession::write_next);
  });
  child_->start(QIODevice::ReadWrite);
  errors->close_write_end();
}

void ToolSession::retire_child() {
  if (!child_) return;
  QProcess* old = child_;
  child_ = nullptr;
  old->disconnect(this);
  // End of input after a whole request ends the session cleanly; one that does not end soon is
  // killed.
  connect(old, &QProcess::finished, old, &QObject::deleteLater);
  if (old->state() == QProcess::NotRunning) {
    old->deleteLater();
    return;
  }
  old->closeWriteChannel();
  QTimer::singleShot(ToolProcess::kill_grace * 5, old, [old] {
    if (old->state() != QProcess::NotRunning) old->kill();
  });
}

void ToolSession::read_answer() {
  if (written_.empty() || running_failure_ != ToolFailure::none) {
    // Output without a request, or after the request failed: the child is off the protocol or
    // being ended; what it writes is dropped so the pipe never fills.
    child_->readAllStandardOutput();
    if (written_.empty()) retire_child();
    return;
  }
  // Several answers may have arrived at once: each is handed out in turn.
  while (!written_.empty()) {
    if (body_size_ < 0) {
      if (!child_->canReadLine()) {
        if (child_->bytesAvailable() > max_done_line) fail_running(ToolFailure::output_limit);
        return;
      }
      const QByteArray line = child_->readLine(max_done_line + 1);
      const QList<QByteArray> parts = line.chopped(line.endsWith('\n') ? 1 : 0).split(' ');
      qint64 size = -1;
      if (!line.endsWith('\n') || parts.size() != 3 || parts[0] != "done" ||
          !read_decimal(parts[1], exit_status_) || !read_decimal(parts[2], size)) {
        fail_running(ToolFailure::crashed);
        return;
      }
      if (size > tool_limits().output) {
        fail_running(ToolFailure::output_limit);
        return;
      }
      body_size_ = size;
      buffer_.reserve(body_size_);
    }
    buffer_.append(child_->read(body_size_ - buffer_.size()));
    if (buffer_.size() < body_size_) return;

    ToolResult result;
    result.program = program_;
    result.output = OutputLines::from_bytes(buffer_);
    // With reads side by side, the reason lines of all those under way arrive together: the
    // last one that came before this answer is given to it.
    if (error_pipe_) error_pipe_->drain();
    result.reason = errors_.last_reason();
    errors_.clear();
    // A run that gave up without saying why has printed nothing to rely on.
    if (exit_status_ != 0 && !result.output.has_error()) {
      result.failure = ToolFailure::crashed;
      result.exit_code = exit_status_;
      result.output = OutputLines();
    }
    buffer_.clear();
    body_size_ = -1;
    answer_oldest(std::move(result));
    // The next answer's time runs from now.
    if (written_.empty())
      request_timer_->stop();
    else
      request_timer_->start(tool_limits().time);
  }
  // Anything beyond the answers is off the protocol.
  if (end_after_answer_ || child_->bytesAvailable() > 0) {
    end_after_answer_ = false;
    retire_child();
  }
  if (!queue_.empty()) QTimer::singleShot(0, this, &ToolSession::write_next);
}

void ToolSession::child_ended(int exit_code, bool by_signal) {
  QProcess* old = child_;
  // Answers completed just before the end are still handed out.
  if (!written_.empty() && running_failure_ == ToolFailure::none) read_answer();
  if (child_ == old) {
    child_ = nullptr;
    old->deleteLater();
  }
  request_timer_->stop();
  end_after_answer_ = false;
  if (!written_.empty()) {
    ToolResult result;
    result.program = program_;
    result.failure = running_failure_;
    if (result.failure == ToolFailure::none || result.failure == ToolFailure::crashed) {
      result.failure = ToolFailure::crashed;
      result.exit_code = exit_code;
      result.by_signal = by_signal;
    }
    const bool ended = result.failure == ToolFailure::ended;
    answer_oldest(std::move(result));
    // The reads behind it go to the new child, first in the queue, unless the session was ended.
    while (ended && !written_.empty()) {
      ToolResult result_behind;
      result_behind.program = program_;
      result_behind.failure = ToolFailure::ended;
      answer_oldest(std::move(result_behind));
    }
    while (!written_.empty()) {
      Written behind = std::move(written_.back());
      written_.pop_back();
      if (!behind.dropped) queue_.push_front(std::move(behind.pending));
    }
  }
  running_failure_ = ToolFailure::none;
  // Requests not yet written go to a new child; no change is written twice.
  if (!queue_.empty()) QTimer::singleShot(0, this, &ToolSession::write_next);
}

void ToolSession::fail_running(ToolFailure failure) {
  if (written_.empty() || running_failure_ != ToolFailure::none) return;
  running_failure_ = failure;
  request_timer_->stop();
  if (!child_) return;
  // Politely first; a child that does not end in time is killed. The request fails once the
  // child has gone (child_ended), so at most one child runs at any time.
  child_->terminate();
  QTimer::singleShot(ToolProcess::kill_grace, child_, [p = child_] {
    if (p->state() != QProcess::NotRunning) p->kill();
  });
}
