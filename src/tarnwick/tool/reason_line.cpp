/*
 * Keeps a bounded amount of standard error text and picks the last stated cause from it, and
 * provides a pipe such text can arrive through. The socket notifier or a direct call starts drain,
 * which emits arrived for each block it reads.
 */
#include "tarnwick/tool/reason_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <QList>
#include <QSocketNotifier>
#include <cerrno>

void StandardErrorText::append(const QByteArray& bytes) {
  const qsizetype room = max_error_bytes - bytes_.size();
  if (room > 0) bytes_.append(bytes.left(room));
}

QString StandardErrorText::last_reason() const {
  static constexpr char prefix[] = "reason: ";
  // Only whole lines count: a line cut by the bound could name half a cause.
  const qsizetype end = bytes_.lastIndexOf('\n');
  if (end < 0) return {};
  const QList<QByteArray> lines = bytes_.left(end).split('\n');
  for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
    if (!line->startsWith(prefix)) continue;
    QString cause;
    // This also removes the CR of a CR LF line end, which splitting at LF leaves on the line.
    for (const QChar c : QString::fromUtf8(line->mid(sizeof prefix - 1)))
      if (!c.isNonCharacter() && c.category() != QChar::Other_Control) cause += c;
    return cause.trimmed();
  }
  return {};
}

StandardErrorPipe::StandardErrorPipe(QObject* parent) : QObject(parent) {
  int fds[2] = {-1, -1};
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  read_fd_ = fds[0];
  write_fd_ = fds[1];
  ::fcntl(read_fd_, F_SETFL, ::fcntl(read_fd_, F_GETFL) | O_NONBLOCK);
  notifier_ = new QSocketNotifier(read_fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &StandardErrorPipe::drain);
}

StandardErrorPipe::~StandardErrorPipe() {
  close_write_end();
  if (read_fd_ >= 0) ::close(read_fd_);
}

void StandardErrorPipe::close_write_end() {
  // While this copy is open, read never reports the end of the pipe, even after the child has
  // gone.
  if (write_fd_ >= 0) ::close(write_fd_);
  write_fd_ = -1;
}

void StandardErrorPipe::drain() {
  if (read_fd_ < 0) return;
  char buffer[4096];
  while (true) {
    const ssize_t n = ::read(read_fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // An empty pipe gives -1 and the notifier stays on for later bytes. At the end of the pipe it
    // has to go off, because a closed pipe counts as readable and would fire again and again.
    if (n <= 0) {
      // The child has gone and closed its end: nothing more will come.
      if (n == 0) notifier_->setEnabled(false);
      return;
    }
    emit arrived(QByteArray(buffer, n));
  }
}
