/*
 * Starts the provider sandbox as a child process, talks to its control port over HTTP and parses
 * the call log it returns. The constructor makes a state folder, copies cached keys into it if it
 * can, spawns the script and takes the ports and the endpoints path from the ready line. The
 * public operations then go through control(), which opens a new connection for each request.
 * stop_and_clean() undoes the start and serves both the destructor and a start that gave no ready
 * line.
 */
#include "support/sandbox.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "common/unique_fd.h"
#include "support/run_tool.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int ready_timeout_ms = 30000;
constexpr int control_timeout_ms = 10000;

// Files the sandbox makes with openssl on a first start. A copy of them, kept per user below
// the temporary folder, lets every later sandbox of every test process start without key
// generation.
constexpr std::array key_files = {"ca.pem",         "ca-key.pem",     "server.pem",
                                  "server-key.pem", "wrong-host.pem", "wrong-host-key.pem",
                                  "signer-key.pem", "signer-pub.pem"};

fs::path key_cache_folder() {
  return fs::temp_directory_path() / ("tarn-sandbox-keys-" + std::to_string(getuid()));
}

// lstat does not follow links, so a symbolic link with the cache's name is refused even if it
// points to a proper folder. Mode 0700 passes; 0750 or 0701 does not, because 077 covers all bits
// of group and others.
bool owned_private_folder(const fs::path& folder) {
  struct stat st {};
  return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
         (st.st_mode & 077) == 0;
}

// Copies cached keys into a fresh state folder; false when there is no complete cache.
bool seed_keys(const fs::path& state) {
  const fs::path cache = key_cache_folder();
  if (!owned_private_folder(cache)) return false;
  std::error_code ec;
  // The whole list is checked before the first copy, so an incomplete cache leaves the state
  // folder untouched.
  for (const char* name : key_files)
    if (!fs::exists(cache / name, ec)) return false;
  for (const char* name : key_files)
    if (!fs::copy_file(cache / name, state / name, fs::copy_options::overwrite_existing, ec))
      return false;
  return true;
}

// Keeps the keys of a sandbox that made its own. Another process may be doing the same at
// once: the copy is made in a private folder and renamed into place, the first one wins.
void store_keys(const fs::path& state) {
  const fs::path cache = key_cache_folder();
  if (fs::exists(cache)) return;
  std::string tmp = (fs::temp_directory_path() / "tarn-sandbox-keys-XXXXXX").string();
  if (!mkdtemp(tmp.data())) return;
  std::error_code ec;
  for (const char* name : key_files) fs::copy_file(state / name, fs::path(tmp) / name, ec);
  // A folder cannot be renamed onto one that has files in it, so the process that comes second
  // fails here and deletes its own copy.
  if (ec || rename(tmp.c_str(), cache.c_str()) != 0) fs::remove_all(tmp, ec);
}

// Turns backslash and t, r, n or a second backslash into the one character they stand for. An
// unknown pair such as \x stays as its two characters, and a single backslash at the very end is
// kept.
std::string unescape_field(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    switch (text[++i]) {
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        out += '\\';
        out += text[i];
        break;
    }
  }
  return out;
}

// Leaves letters, digits and - _ . ~ as they are and writes other bytes as % and two hex digits:
// "a b/c" becomes "a%20b%2Fc". The loop variable is unsigned because isalnum does not accept
// negative values and the shift must give an index from 0 to 15.
std::string percent_encode(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// atoi stops at the first character that is no digit, so " api=" in "sandbox ready api=8080
// download=8081" gives 8080. A missing key gives 0. The callers' keys begin with a blank, so they
// cannot match the tail of a longer word.
int port_after(std::string_view line, std::string_view key) {
  size_t at = line.find(key);
  if (at == std::string_view::npos) return 0;
  return std::atoi(std::string(line.substr(at + key.size())).c_str());
}

// Reads up to the first LF from fd, waiting at most timeout_ms in all.
std::string read_line(int fd, int timeout_ms) {
  std::string line;
  // One fixed deadline covers all bytes; a timeout that started again with each byte would let a
  // slow writer stretch the wait without end.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return line;
    pollfd p{fd, POLLIN, 0};
    int n = poll(&p, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return line;
    char c = 0;
    ssize_t r = read(fd, &c, 1);
    if (r < 0 && errno == EINTR) continue;
    // End of file, an error and the timeout return what has arrived so far, just as a full line
    // does. The constructor tells them apart by checking the text itself.
    if (r <= 0 || c == '\n') return line;
    line += c;
  }
}

}  // namespace

// Splits at LF and TAB first and unescapes afterwards, so an escaped TAB inside a value cannot
// separate fields. With real TABs between fields, "m", "a=1" and "b=x=y" give method m with a as
// "1" and b as "x=y": only the first equals sign divides. A field without one becomes a name with
// an empty value, and empty lines are skipped.
std::vector<sandbox_call> parse_sandbox_calls(std::string_view text) {
  std::vector<sandbox_call> calls;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty()) continue;
    sandbox_call call;
    bool first = true;
    while (true) {
      size_t tab = line.find('\t');
      std::string_view field = line.substr(0, tab);
      if (first) {
        call.method = unescape_field(field);
        first = false;
      } else {
        size_t eq = field.find('=');
        call.params.emplace_back(
            unescape_field(field.substr(0, eq)),
            eq == std::string_view::npos ? std::string{} : unescape_field(field.substr(eq + 1)));
      }
      if (tab == std::string_view::npos) break;
      line = line.substr(tab + 1);
    }
    calls.push_back(std::move(call));
  }
  return calls;
}

sandbox_process::sandbox_process(std::vector<std::string> extra_args) {
  state_dir_ = make_temp_folder("tarn-sandbox");
  const bool seeded = seed_keys(state_dir_);

  // --exit-with-stdin: the sandbox ends when this process ends, however it ends, because the
  // write end of its standard input closes with it.
  std::vector<std::string> args = {python3_path(), sandbox_script(), "--state-dir", state_dir_,
                                   "--exit-with-stdin"};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2];
  int life[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("sandbox: pipe failed");
  if (pipe2(life, O_CLOEXEC) != 0) {
    close(fds[0]);
    close(fds[1]);
    throw std::runtime_error("sandbox: pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  // The copies on 0 and 1 survive the exec, while the other pipe ends are close-on-exec. That
  // matters for life[1]: a child holding the write end of its own standard input would never see
  // it close.
  posix_spawn_file_actions_adddup2(&actions, life[0], 0);
  int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's copy of the write end closed, a sandbox that dies early ends read_line at
  // once through end of file, not after the full ready timeout.
  close(fds[1]);
  close(life[0]);
  life_fd_ = life[1];
  ready_fd_ = fds[0];
  if (rc != 0) {
    pid_ = -1;
    close(ready_fd_);
    ready_fd_ = -1;
    std::error_code ec;
    fs::remove_all(state_dir_, ec);
    throw std::runtime_error("sandbox: cannot start " + args[0]);
  }

  const std::string line = read_line(ready_fd_, ready_timeout_ms);
  const std::string_view prefix = "sandbox ready ";
  const std::string_view endpoints_key = " endpoints=";
  size_t endpoints_at = line.find(endpoints_key);
  if (line.compare(0, prefix.size(), prefix) != 0 || endpoints_at == std::string::npos) {
    // The destructor does not run for an object whose constructor throws, so the child and the
    // folder have to be cleared away here.
    stop_and_clean();
    throw std::runtime_error("sandbox: no ready line, got \"" + line + "\"");
  }
  api_port_ = port_after(line, " api=");
  download_port_ = port_after(line, " download=");
  control_port_ = port_after(line, " control=");
  // The path is the rest of the line, so it may contain blanks, but nothing can follow it on the
  // ready line.
  endpoints_path_ = line.substr(endpoints_at + endpoints_key.size());
  if (!seeded) store_keys(state_dir_);
}

sandbox_process::~sandbox_process() { stop_and_clean(); }

// Each member is set back to its empty value once released, so a second call does nothing. The
// folder goes last, when the child that uses it has ended.
void sandbox_process::stop_and_clean() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    // A clean stop takes milliseconds; a sandbox stuck past five seconds is killed.
    for (int i = 0; i < 500; ++i) {
      pid_t r = waitpid(pid_, &status, WNOHANG);
      // An error other than EINTR means there is no such child left to wait for, so it counts as
      // ended too.
      if (r == pid_ || (r < 0 && errno != EINTR)) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      pid_ = -1;
    }
  }
  if (life_fd_ >= 0) {
    close(life_fd_);
    life_fd_ = -1;
  }
  if (ready_fd_ >= 0) {
    close(ready_fd_);
    ready_fd_ = -1;
  }
  if (!state_dir_.empty()) {
    std::error_code ec;
    fs::remove_all(state_dir_, ec);
    state_dir_.clear();
  }
}

// Sends one request and returns the body of the answer. "Connection: close" makes the end of the
// stream mark the end of the body, so no length has to be parsed. A status other than 200 or an
// answer without a complete head throws.
std::string sandbox_process::control(const std::string& verb, const std::string& target,
                                     const std::string& body) {
  unique_fd sock(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (sock.get() < 0) throw std::runtime_error("sandbox control: socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(control_port_));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(sock.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    throw std::runtime_error("sandbox control: cannot connect to port " +
                             std::to_string(control_port_));
  int one = 1;
  setsockopt(sock.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

  std::string request = verb + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  for (size_t sent = 0; sent < request.size();) {
    // send may take only part of the request, so the loop goes on from `sent`. MSG_NOSIGNAL turns
    // a closed connection into an error return where SIGPIPE would end the test process.
    ssize_t n = send(sock.get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("sandbox control: send failed");
    sent += static_cast<size_t>(n);
  }

  std::string answer;
  char buf[8192];
  for (;;) {
    pollfd p{sock.get(), POLLIN, 0};
    // The timeout applies to each wait for more data, not to the answer as a whole.
    int n = poll(&p, 1, control_timeout_ms);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("sandbox control: no answer to " + target);
    ssize_t r = recv(sock.get(), buf, sizeof buf, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    answer.append(buf, static_cast<size_t>(r));
  }
  size_t head_end = answer.find("\r\n\r\n");
  if (answer.compare(0, 12, "HTTP/1.1 200") != 0 || head_end == std::string::npos)
    throw std::runtime_error("sandbox control: " + target + " answered \"" +
                             answer.substr(0, answer.find("\r\n")) + "\"");
  return answer.substr(head_end + 4);
}

void sandbox_process::set_switch(const std::string& name, const std::string& value) {
  control("POST", "/switch", name + "=" + value);
}

void sandbox_process::reset() { control("POST", "/reset", {}); }

void sandbox_process::set_canned(const std::string& method, const std::string& document) {
  // The method name travels in the query and needs encoding; the document is the request body and
  // goes out byte for byte.
  control("POST", "/canned?method=" + percent_encode(method), document);
}

std::vector<sandbox_call> sandbox_process::calls() {
  return parse_sandbox_calls(control("GET", "/calls", {}));
}

void sandbox_process::clear_calls() { control("POST", "/calls/clear", {}); }
