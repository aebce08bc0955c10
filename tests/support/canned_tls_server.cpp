/*
 * Plays an HTTPS server inside the test process from answers stored per route, a key such as "GET
 * /a". The acceptor thread gives each connection a detached thread, where serve cuts whole
 * requests out of the byte stream, answer_for picks the stored answer and records the request,
 * send writes it, and end_after_answer may end the connection. The mutex guards the maps and the
 * chosen ending; the counters, the idle limit and the stop flag are atomics, so a test can change
 * answers and read counts while connections run.
 */
#include "support/canned_tls_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace {

constexpr auto npos = std::string::npos;

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The body length a request head declares; 0 without a Content-Length header.
std::size_t content_length(std::string_view head) {
  const std::string low = lower(head);
  // The leading line break keeps the search from matching the tail of another header name. The
  // pattern is 17 characters long, so strtoull starts right after the colon, skips blanks and
  // stops at the first non-digit: "Content-Length: 12" gives 12.
  const std::size_t at = low.find("\r\ncontent-length:");
  if (at == npos) return 0;
  return static_cast<std::size_t>(std::strtoull(low.c_str() + at + 17, nullptr, 10));
}

// "GET <path>" for a GET, "POST <method name>" for an XML-RPC call.
std::string route_of(std::string_view request) {
  // In "GET /a HTTP/1.1" the second blank is at 6, so the two characters from 4 on give "GET /a".
  // A request that is no GET and names no method gets an empty route.
  if (request.starts_with("GET ")) {
    const std::size_t end = request.find(' ', 4);
    return "GET " + std::string(request.substr(4, end == npos ? npos : end - 4));
  }
  const std::size_t open = request.find("<methodName>");
  const std::size_t close = request.find("</methodName>");
  if (open == npos || close == npos || close < open) return {};
  return "POST " + std::string(request.substr(open + 12, close - open - 12));
}

std::string http_answer(int status, std::string_view reason, std::string_view type,
                        std::string_view body) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) +
                    "\r\nServer: bench\r\nContent-Type: " + std::string(type) +
                    "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  out.reserve(out.size() + body.size());
  out += body;
  return out;
}

}  // namespace

canned_tls_server::canned_tls_server(const std::string& cert_file, const std::string& key_file) {
  // Writing to a socket whose client has gone would otherwise raise SIGPIPE and end the whole test
  // program; ignored, it shows up as a failed SSL_write.
  std::signal(SIGPIPE, SIG_IGN);
  context_ = SSL_CTX_new(TLS_server_method());
  if (!context_ || SSL_CTX_use_certificate_chain_file(context_, cert_file.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context_, key_file.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(context_) != 1)
    throw std::runtime_error("bench server: cannot load " + cert_file + " / " + key_file);

  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, so the kernel picks a free one at bind, and getsockname reads it back into
  // addr.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  const int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_fd_, 64) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("bench server: cannot listen on loopback");
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

canned_tls_server::~canned_tls_server() {
  stopping_ = true;
  // Wakes the blocked accept; the connections end when their clients have gone.
  ::shutdown(listen_fd_, SHUT_RDWR);
  // Joined before the descriptor is closed, so that accept cannot run on a reused number, and
  // before the count below is read, since only the acceptor raises it.
  if (acceptor_.joinable()) acceptor_.join();
  ::close(listen_fd_);
  // Detached threads cannot be joined, so their count is polled instead, for about 200 x 10 ms = 2
  // s at most.
  for (int i = 0; i < 200 && open_connections_.load() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (open_connections_.load() == 0) SSL_CTX_free(context_);
}

void canned_tls_server::answer_get(const std::string& path, const std::string& body,
                                   const std::string& type) {
  set_answer(
      "GET " + path,
      {std::make_shared<const std::string>(http_answer(200, "OK", type, body)), false, true});
}

void canned_tls_server::answer_call(const std::string& method, const std::string& document) {
  set_answer("POST " + method,
             {std::make_shared<const std::string>(http_answer(200, "OK", "text/xml", document)),
              false, true});
}

void canned_tls_server::answer_get_raw(const std::string& path, const std::string& bytes,
                                       bool orderly) {
  set_answer("GET " + path, {std::make_shared<const std::string>(bytes), true, orderly});
}

void canned_tls_server::answer_raw(const std::string& route, std::vector<raw_answer> answers) {
  // Built before the lock is taken, to hold up connections only briefly. An empty endless text
  // becomes a null pointer, which tells send that there is nothing to repeat. An empty list makes
  // answer_for fall back to the 404.
  std::vector<canned> sequence;
  for (raw_answer& a : answers)
    sequence.push_back(
        {std::make_shared<const std::string>(std::move(a.bytes)), a.close_after, a.orderly,
         a.drip_ms, a.endless.empty() ? nullptr : std::make_shared<const std::string>(a.endless)});
  const std::lock_guard<std::mutex> lock(mutex_);
  answers_[route] = std::move(sequence);
  // Restarts the sequence at its first answer; received_ and requests_ keep what they hold from
  // before.
  answered_[route] = 0;
}

void canned_tls_server::end_connections(connection_ending ending) {
  const std::lock_guard<std::mutex> lock(mutex_);
  ending_ = ending;
}

int canned_tls_server::received_of(const std::string& route) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto it = received_.find(route);
  return it == received_.end() ? 0 : it->second;
}

// Frames requests as serve does and leaves a partial one in `in` for the next read: of 150 bytes
// that start with a request of 100, 50 stay. answered_ and requests_ are not touched, so
// requests_of and last_get do not see these requests.
void canned_tls_server::count_unanswered(std::string& in) {
  while (true) {
    const std::size_t head_end = in.find("\r\n\r\n");
    if (head_end == npos) return;
    const std::size_t size =
        head_end + 4 + content_length(std::string_view(in).substr(0, head_end));
    if (in.size() < size) return;
    const std::string route = route_of(std::string_view(in).substr(0, size));
    in.erase(0, size);
    ++request_count_;
    const std::lock_guard<std::mutex> lock(mutex_);
    ++received_[route];
  }
}

// Called by serve once an answer is out, for every way but kept. serve closes the socket
// afterwards, and that close completes a cut or a reset.
void canned_tls_server::end_after_answer(SSL* ssl, int fd, const connection_ending& ending,
                                         std::string& in) {
  using way = connection_ending::way;
  char buffer[16384];
  // Reads what arrives until `ms` have passed or the client ends the connection; false when it
  // has ended it.
  const auto take_in = [&](int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopping_) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            until - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return true;
      pollfd p{fd, POLLIN, 0};
      // Bytes the SSL object has already decrypted no longer show up in poll, so SSL_pending is
      // asked first. Waits last at most 50 ms, so that stopping_ is noticed soon.
      if (SSL_pending(ssl) == 0 &&
          ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 50))) <= 0)
        continue;
      const int n = SSL_read(ssl, buffer, sizeof buffer);
      if (n <= 0) return false;
      in.append(buffer, static_cast<std::size_t>(n));
      count_unanswered(in);
    }
    return false;
  };
  const auto reset = [fd] {
    // Linger switched on with a time of 0 makes the later close send a reset; nothing goes out at
    // this point.
    const linger abort{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  };
  if (ending.how == way::reset_on_next_request) {
    // Polls without reading, so the request that triggers the reset is not counted. After 100
    // waits of 50 ms, 5 s in all, the reset comes anyway; after_ms plays no part here.
    pollfd p{fd, POLLIN, 0};
    for (int waited = 0; waited < 5000 && !stopping_ && ::poll(&p, 1, 50) == 0; waited += 50) {
    }
    reset();
    return;
  }
  if (!take_in(ending.after_ms)) return;
  switch (ending.how) {
    case way::close_alert:
      SSL_shutdown(ssl);
      return;
    case way::reset:
      reset();
      return;
    case way::half_close:
      ::shutdown(fd, SHUT_WR);
      static_cast<void>(take_in(5000));
      return;
    default:
      return;
  }
}

int canned_tls_server::requests_of(const std::string& route) const {
  // answered_ goes back to 0 whenever the route's answers are set, so this can be lower than
  // received_of.
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto it = answered_.find(route);
  return it == answered_.end() ? 0 : static_cast<int>(it->second);
}

std::string canned_tls_server::last_get(const std::string& path) const {
  return last_request("GET " + path);
}

std::string canned_tls_server::last_call(const std::string& method) const {
  return last_request("POST " + method);
}

void canned_tls_server::set_answer(const std::string& route, canned answer) {
  const std::lock_guard<std::mutex> lock(mutex_);
  answers_[route] = {std::move(answer)};
  answered_[route] = 0;
}

std::string canned_tls_server::last_request(const std::string& route) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto it = requests_.find(route);
  return it == requests_.end() ? std::string() : it->second;
}

canned_tls_server::canned canned_tls_server::answer_for(const std::string& route,
                                                        const std::string& request) {
  static const canned not_found{std::make_shared<const std::string>(
                                    http_answer(404, "Not Found", "text/plain", "not found\n")),
                                false, true};
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto it = answers_.find(route);
  // Checked before anything is recorded, so a request that gets the 404 here raises request_count_
  // but no count of its route. It also keeps size() - 1 below from wrapping.
  if (it == answers_.end() || it->second.empty()) return not_found;
  requests_[route] = request;
  ++received_[route];
  const std::size_t n = answered_[route]++;
  // With two answers stored, requests 0, 1 and 2 get answers 0, 1 and 1. The copy shares ownership
  // of its bytes, so send needs no lock even if the route is replaced meanwhile.
  return it->second[std::min(n, it->second.size() - 1)];
}

bool canned_tls_server::send(SSL* ssl, const canned& answer) {
  const auto write_all = [ssl](std::string_view data) {
    while (!data.empty()) {
      const int n = SSL_write(ssl, data.data(), static_cast<int>(data.size()));
      if (n <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  };
  const std::string& bytes = *answer.bytes;
  bool alive = true;
  if (answer.drip_ms > 0) {
    for (std::size_t i = 0; alive && i < bytes.size() && !stopping_; ++i) {
      alive = write_all(std::string_view(bytes).substr(i, 1));
      // Slept in slices, so that a server being destroyed does not wait for a whole pause.
      for (int slept = 0; slept < answer.drip_ms && !stopping_; slept += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  } else {
    alive = write_all(bytes);
  }
  while (alive && answer.endless && !stopping_) alive = write_all(*answer.endless);
  // Still true when stopping_ cut the answer short; false means that a write failed.
  return alive;
}

void canned_tls_server::accept_loop() {
  while (true) {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    // The destructor's shutdown makes accept fail with an error other than these two, which ends
    // the loop.
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A client that leaves its connection open must not keep a thread forever.
    const int idle_ms = idle_limit_ms_;
    // 1500 ms becomes 1 s and 500000 microseconds. A limit of 0 gives {0, 0}, which sockets take
    // as no time limit.
    timeval idle{idle_ms / 1000, (idle_ms % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &idle, sizeof idle);
    // Raised before the thread exists, so the destructor cannot read 0 while one is about to
    // start. The thread lowers it as its last use of this object.
    ++open_connections_;
    ++connection_count_;
    std::thread([this, fd] {
      serve(fd);
      ++ended_count_;
      --open_connections_;
    }).detach();
  }
}

void canned_tls_server::serve(int fd) {
  SSL* ssl = SSL_new(context_);
  if (ssl && SSL_set_fd(ssl, fd) == 1 && SSL_accept(ssl) == 1) {
    std::string in;
    char buffer[16384];
    auto read_more = [&] {
      const int n = SSL_read(ssl, buffer, sizeof buffer);
      // The client's close alert gives SSL_ERROR_ZERO_RETURN; a cut stream or the idle limit ends
      // the reading too, but is not counted here.
      if (n <= 0 && SSL_get_error(ssl, n) == SSL_ERROR_ZERO_RETURN) ++close_alert_count_;
      if (n <= 0) return false;
      in.append(buffer, static_cast<std::size_t>(n));
      return true;
    };
    bool open = true;
    bool orderly = true;
    while (open) {
      std::size_t head_end = npos;
      while ((head_end = in.find("\r\n\r\n")) == npos && (open = read_more())) {
      }
      if (!open) break;
      // The 4 is the blank line that ends the head. Bytes past `size` stay in `in` as the start of
      // the next request.
      const std::size_t size =
          head_end + 4 + content_length(std::string_view(in).substr(0, head_end));
      while (in.size() < size && (open = read_more())) {
      }
      if (!open) break;
      const std::string request = in.substr(0, size);
      in.erase(0, size);
      ++request_count_;
      canned answer = answer_for(route_of(request), request);
      connection_ending ending;
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        ending = ending_;
      }
      if (ending.announce) {
        // The stored bytes are shared and constant, so the header goes into a copy. After
        // "HTTP/1.1 200 OK" the line break is at 15, so it is inserted at 17, ahead of the other
        // headers.
        std::string bytes = *answer.bytes;
        const std::size_t line_end = bytes.find("\r\n");
        if (line_end != npos) bytes.insert(line_end + 2, "Connection: close\r\n");
        answer.bytes = std::make_shared<const std::string>(std::move(bytes));
      }
      if (!send(ssl, answer)) break;
      // An answer's own ending comes before the one set by end_connections.
      if (answer.close_after) {
        orderly = answer.orderly;
        break;
      }
      if (ending.how != connection_ending::way::kept) {
        end_after_answer(ssl, fd, ending, in);
        // end_after_answer has already sent a close alert where one is wanted; the SSL_shutdown
        // below would turn a cut into an orderly end.
        orderly = false;
        break;
      }
      if (lower(request.substr(0, request.find("\r\n\r\n"))).find("connection: close") != npos)
        break;
    }
    if (orderly) SSL_shutdown(ssl);
  }
  // Also reached after a failed handshake; SSL_free accepts null. SSL_set_fd does not hand over
  // the socket, so it is closed separately.
  SSL_free(ssl);
  ERR_clear_error();
  ::close(fd);
}
