/*
 * Reads a password byte by byte into the caller's string; on a terminal it first prompts, then
 * holds the echo off until the read returns or throws.
 */
#include "tarncli/password_input.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "common/text.h"
#include "tarncli/tool_failure.h"

namespace {

void write_to_terminal(std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // A write may take only part of the text, so the loop resumes at the first unwritten byte.
    const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Turns the terminal's echo off while it lives and back on when it goes (also on a failure).
class echo_off {
 public:
  explicit echo_off(int fd) : fd_(fd) {
    if (::tcgetattr(fd_, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // ECHONL still shows the line end, so later output starts on a new line.
    quiet.c_lflag |= ECHONL;
    // TCSAFLUSH also drops unread input typed before the echo went off.
    active_ = ::tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
  }
  echo_off(const echo_off&) = delete;
  echo_off& operator=(const echo_off&) = delete;
  ~echo_off() {
    if (active_) ::tcsetattr(fd_, TCSAFLUSH, &saved_);
  }

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

}  // namespace

void read_password_line(int fd, std::string& line) {
  wipe(line);
  line.reserve(max_password_line);
  char c = 0;
  bool too_long = false;
  while (true) {
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    // Checked before the append: byte 4096 is stored, a 4097th is refused, and the reserved buffer
    // never has to grow.
    if (line.size() == max_password_line) {
      too_long = true;
      break;
    }
    line.push_back(c);
  }
  wipe_bytes(&c, sizeof c);
  if (too_long) {
    wipe(line);
    throw tool_failure("input error", "the password line is longer than " +
                                          std::to_string(max_password_line) + " bytes");
  }
  // Input ending in CR LF gives the same password as LF alone.
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

void prompt_password_line(int fd, std::string& line) {
  if (fd < 0 || ::isatty(fd) != 1) {
    read_password_line(fd, line);
    return;
  }
  write_to_terminal("Password: ");
  const echo_off quiet(fd);
  read_password_line(fd, line);
}
