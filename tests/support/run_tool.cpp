/*
 * Runs child programs for the tests and supplies the paths, folders, ports and settings such runs
 * need. run_program prepares the argument and environment arrays, forks, then feeds the child's
 * input and drains its output in one poll loop. After the output ends it collects the child's
 * status and resource usage, and only then reads the error file. The remaining functions are
 * independent of each other; own_settings_environment yields pairs that fit run_program's
 * extra_env.
 */
#include "support/run_tool.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

extern char** environ;

namespace {

// Matches on the name plus "=", so an extra entry for HOME replaces "HOME=/root" but leaves
// "HOMEPAGE=x" alone. Replaced entries are dropped first and the extra ones appended at the end.
std::vector<std::string> merged_environment(
    const std::vector<std::pair<std::string, std::string>>& extra_env) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    bool replaced = false;
    for (const auto& [k, v] : extra_env)
      if (entry.compare(0, k.size() + 1, k + "=") == 0) replaced = true;
    if (!replaced) env.push_back(std::move(entry));
  }
  for (const auto& [k, v] : extra_env) env.push_back(k + "=" + v);
  return env;
}

// The pointers borrow the buffers of `strings`, so that vector must outlive the result and stay
// unchanged. The closing null pointer is the end mark execve looks for.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

tool_result run_program(const std::vector<std::string>& argv, const std::string& stdin_text,
                        const std::vector<std::pair<std::string, std::string>>& extra_env,
                        const std::string& cwd) {
  // A child that ends before reading its input must not kill the test with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  // The arrays are built before fork, so the child has nothing to allocate between fork and
  // execve.
  std::vector<std::string> args = argv;
  std::vector<std::string> env = merged_environment(extra_env);
  std::vector<char*> c_args = c_strings(args);
  std::vector<char*> c_env = c_strings(env);

  int in_pipe[2];
  int out_pipe[2];
  // Close-on-exec keeps the original pipe ends out of the new program; the copies dup2 makes on 0
  // and 1 do not carry the flag and stay open.
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");

  // Standard error goes to a file of its own, read once the child has ended: no third pipe to
  // drain, and nothing the child writes there can block it.
  std::FILE* err_file = std::tmpfile();
  if (!err_file) throw std::runtime_error("tmpfile failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(fileno(err_file), 2);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    // execve does not search PATH, so argv[0] has to be a path. It returns only on failure, which
    // shows up as exit status 127; a folder that cannot be entered gives 126.
    execve(c_args[0], c_args.data(), c_env.data());
    _exit(127);
  }
  close(in_pipe[0]);
  // While the parent still held this write end, reading the output would never reach end of file.
  close(out_pipe[1]);

  // Feed standard input and drain standard output together, so neither side can block the other.
  size_t written = 0;
  int in_fd = in_pipe[1];
  if (stdin_text.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  // poll reports room for some bytes, not for all of them: a blocking write of a long input could
  // stall while the child waits for its output to be read.
  fcntl(out_pipe[0], F_SETFL, O_NONBLOCK);
  if (in_fd >= 0) fcntl(in_fd, F_SETFL, O_NONBLOCK);
  tool_result result;
  char buf[4096];
  for (;;) {
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {in_fd, POLLOUT, 0}};
    int n = poll(fds, in_fd >= 0 ? 2 : 1, -1);
    if (n < 0 && errno == EINTR) continue;
    if (in_fd >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t w = write(in_fd, stdin_text.data() + written, stdin_text.size() - written);
      if (w > 0) written += static_cast<size_t>(w);
      if (w < 0 || written == stdin_text.size()) {
        close(in_fd);
        in_fd = -1;
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t r = read(out_pipe[0], buf, sizeof buf);
      if (r > 0) {
        // A read of 0 means that every write end is closed, including those inherited by processes
        // the child started itself.
        result.out.append(buf, static_cast<size_t>(r));
      } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
        break;
      }
    }
  }
  if (in_fd >= 0) close(in_fd);
  close(out_pipe[0]);

  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this one child, where getrusage would add up all children waited
  // for so far.
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.max_rss_kib = usage.ru_maxrss;
  // Seconds and microseconds both become milliseconds: 1 s and 250000 us give 1250.0.
  result.cpu_ms = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
  // A child ended by signal 9 is reported as 137.
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // The child's descriptor 2 shares its file offset with err_file, so after the child's writes the
  // position is at the end.
  std::rewind(err_file);
  for (std::size_t n = 0; (n = std::fread(buf, 1, sizeof buf, err_file)) > 0;)
    result.err.append(buf, n);
  std::fclose(err_file);
  return result;
}

std::string tarncli_path() { return TARNCLI_PATH; }
std::string sandbox_script() { return SANDBOX_SCRIPT; }
std::string python3_path() { return PYTHON3_EXECUTABLE; }

std::string make_temp_folder(const std::string& prefix) {
  // mkdtemp overwrites the six X in place, so `base` holds the real folder name afterwards.
  std::string base = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed for " + base);
  return base;
}

int closed_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in `addr` is still 0, which lets the kernel pick a free one; getsockname then reads
  // back which it was.
  socklen_t len = sizeof addr;
  // A port that could not be bound or read back would be 0: no port at all, not a closed one.
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                     ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
  ::close(fd);
  if (!bound) throw std::runtime_error("no free port found");
  return ntohs(addr.sin_port);
}

std::vector<std::pair<std::string, std::string>> own_settings_environment(
    const std::string& folder) {
  // run_program can set variables but not remove them, so the two are passed with empty values.
  return {{"XDG_CONFIG_HOME", folder + "/xdg"}, {"TARNCLI_CONFIG", ""}, {"TARNCLI_ACCOUNT", ""}};
}

std::string no_settings_line(const std::string& folder) {
  const std::string account_file = folder + "/xdg/tarnwick/config.ini";
  return "config \"" + account_file + "\" not found (looked at \"config.ini\", \"" + account_file +
         "\"; store a login with tarncli login)\r\n";
}
