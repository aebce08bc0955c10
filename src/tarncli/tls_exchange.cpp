#include "tarncli/tls_exchange.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <memory>
#include <optional>

#include "common/endpoints.h"

namespace {

struct ssl_ctx_free {
  void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};
struct ssl_free {
  void operator()(SSL* s) const { SSL_free(s); }
};
struct addrinfo_free {
  void operator()(addrinfo* a) const { freeaddrinfo(a); }
};
struct ssl_session_free {
  void operator()(SSL_SESSION* s) const { SSL_SESSION_free(s); }
};
using ssl_ctx_ptr = std::unique_ptr<SSL_CTX, ssl_ctx_free>;
using ssl_session_ptr = std::unique_ptr<SSL_SESSION, ssl_session_free>;
using ssl_ptr = std::unique_ptr<SSL, ssl_free>;
using addrinfo_ptr = std::unique_ptr<addrinfo, addrinfo_free>;

class socket_fd {
 public:
  explicit socket_fd(int fd = -1) : fd_(fd) {}
  socket_fd(socket_fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  socket_fd(const socket_fd&) = delete;
  socket_fd& operator=(const socket_fd&) = delete;
  ~socket_fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

// The last resumable session per server ("host:port") of this run. The login check and the
// command's call go to the same server, so the second connection resumes the first one's
// session instead of repeating the full handshake and chain verification. A session only ever
// comes from a connection that passed verification for exactly that host name.
struct session_cache {
  std::string target;
  ssl_session_ptr session;
};
session_cache& run_sessions() {
  static session_cache cache;
  return cache;
}

// One context for the whole run, shared by every call; made again only when the extra roots of
// the endpoint settings change (tests switch between sandboxes).
SSL_CTX* run_context() {
  static ssl_ctx_ptr context;
  static std::string context_ca_file;
  const std::string& ca_file = endpoints().ca_file;
  if (context && context_ca_file == ca_file) return context.get();
  // Sessions of another trust setting must not be carried over.
  run_sessions() = {};

  // A peer that closes while we write must end the call, not the process.
  std::signal(SIGPIPE, SIG_IGN);

  ssl_ctx_ptr fresh(SSL_CTX_new(TLS_client_method()));
  if (!fresh) return nullptr;
  SSL_CTX_set_min_proto_version(fresh.get(), TLS1_2_VERSION);
  SSL_CTX_set_verify(fresh.get(), SSL_VERIFY_PEER, nullptr);
  // The hashed folder is looked up lazily, per issuer; a missing ca_file leaves the system roots.
  SSL_CTX_load_verify_dir(fresh.get(), system_trust_folder);
  if (!ca_file.empty()) SSL_CTX_load_verify_file(fresh.get(), ca_file.c_str());
  ERR_clear_error();
  context = std::move(fresh);
  context_ca_file = ca_file;
  return context.get();
}

bool is_ip_address(const std::string& host) {
  in6_addr v6{};
  in_addr v4{};
  return ::inet_pton(AF_INET, host.c_str(), &v4) == 1 ||
         ::inet_pton(AF_INET6, host.c_str(), &v6) == 1;
}

void set_timeouts(int fd, int timeout_ms) {
  timeval tv{};
  tv.tv_sec = timeout_ms / 1000;
  tv.tv_usec = static_cast<suseconds_t>((timeout_ms % 1000) * 1000);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// A connected TCP socket to one of the host's addresses, or -1.
int connect_tcp(const std::string& host, int port, int timeout_ms) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  addrinfo_ptr list(found);
  for (const addrinfo* a = list.get(); a; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    // The request goes out in one write; without this, Nagle's algorithm would hold it back.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    set_timeouts(fd, timeout_ms);
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) return fd;
    ::close(fd);
  }
  return -1;
}

// Waits at most timeout_ms for data, then reads what is there; 0 on silence, close or error.
std::size_t read_some(SSL* ssl, int fd, char* buffer, std::size_t size, int timeout_ms) {
  if (SSL_has_pending(ssl) == 0) {
    pollfd p{fd, POLLIN, 0};
    int ready = 0;
    do {
      ready = ::poll(&p, 1, timeout_ms < 0 ? 0 : timeout_ms);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return 0;
  }
  const int n = SSL_read(ssl, buffer, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// A TCP connection whose TLS handshake passed verification for the host it was opened to.
struct verified_connection {
  socket_fd fd;
  ssl_ptr ssl;
  std::string target_key;  // "host:port": the key of the run's session cache
};

// Connects to `host` ("name", "name:port", "[v6]:port"), runs the handshake with the name sent
// as SNI (not for an IP address), resumes the run's last session of that server, and verifies
// the chain against the run's trust setting and the name or IP address against the
// certificate. Nothing when any of it fails.
std::optional<verified_connection> connect_verified(const std::string& host, int timeout_ms) {
  const host_port target = split_host_port(host);
  if (target.host.empty() || target.port == 0) return std::nullopt;
  SSL_CTX* context = run_context();
  if (!context) return std::nullopt;

  // The handshake needs a bound too; the call's own wait serves for it (5 s when none is set).
  const int handshake_ms = timeout_ms > 0 ? timeout_ms : 5000;
  verified_connection c{socket_fd(connect_tcp(target.host, target.port, handshake_ms)), nullptr,
                        target.host + ":" + std::to_string(target.port)};
  if (c.fd.get() < 0) return std::nullopt;

  c.ssl.reset(SSL_new(context));
  if (!c.ssl || SSL_set_fd(c.ssl.get(), c.fd.get()) != 1) return std::nullopt;
  SSL* ssl = c.ssl.get();
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  if (is_ip_address(target.host)) {
    if (X509_VERIFY_PARAM_set1_ip_asc(param, target.host.c_str()) != 1) return std::nullopt;
  } else {
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (X509_VERIFY_PARAM_set1_host(param, target.host.c_str(), 0) != 1 ||
        SSL_set_tlsext_host_name(ssl, target.host.c_str()) != 1)
      return std::nullopt;
  }

  session_cache& sessions = run_sessions();
  if (sessions.session && sessions.target == c.target_key)
    SSL_set_session(ssl, sessions.session.get());

  const bool verified = SSL_connect(ssl) == 1 && SSL_get_verify_result(ssl) == X509_V_OK &&
                        SSL_get0_peer_certificate(ssl) != nullptr;
  if (!verified) {
    ERR_clear_error();
    return std::nullopt;
  }
  return c;
}

// Keeps the connection's session for the next connection of this run to the same server. Session
// tickets arrive after the handshake, so this is called once an answer has been read.
void remember_session(const verified_connection& c) {
  ssl_session_ptr session(SSL_get1_session(c.ssl.get()));
  if (session && SSL_SESSION_is_resumable(session.get()) == 1) {
    session_cache& sessions = run_sessions();
    sessions.target = c.target_key;
    sessions.session = std::move(session);
  }
}

}  // namespace

http_answer exchange_over_tls(const std::string& host, std::string_view request, int timeout_ms) {
  std::optional<verified_connection> c = connect_verified(host, timeout_ms);
  if (!c) return {};
  SSL* ssl = c->ssl.get();
  if (request.size() > static_cast<std::size_t>(INT32_MAX) ||
      SSL_write(ssl, request.data(), static_cast<int>(request.size())) !=
          static_cast<int>(request.size())) {
    ERR_clear_error();
    return {};
  }

  if (timeout_ms > 0) set_timeouts(c->fd.get(), timeout_ms);
  http_answer answer = read_http_answer([&](char* buffer, std::size_t size) {
    return read_some(ssl, c->fd.get(), buffer, size, timeout_ms);
  });
  answer.resumed = SSL_session_reused(ssl) == 1;
  remember_session(*c);
  // Tell the server we are done without waiting for its reply.
  SSL_shutdown(ssl);
  ERR_clear_error();
  return answer;
}

int exchange_deadline::remaining_ms(int wait_ms) const {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      end_ - std::chrono::steady_clock::now());
  long long ms = std::max<long long>(0, left.count());
  if (wait_ms > 0) ms = std::min<long long>(ms, wait_ms);
  return static_cast<int>(std::min<long long>(ms, INT32_MAX));
}

struct tls_connection::state {
  verified_connection connection;
  const exchange_deadline* deadline = nullptr;
  int wait_ms = 0;
};

tls_connection::tls_connection(std::unique_ptr<state> s) : state_(std::move(s)) {}
tls_connection::~tls_connection() = default;

std::unique_ptr<tls_connection> tls_connection::open(const std::string& host,
                                                     const exchange_deadline& deadline,
                                                     int wait_ms) {
  const int step_ms = deadline.remaining_ms(wait_ms);
  if (step_ms <= 0) return nullptr;
  std::optional<verified_connection> c = connect_verified(host, step_ms);
  if (!c || deadline.passed()) return nullptr;
  set_timeouts(c->fd.get(), step_ms);
  return std::unique_ptr<tls_connection>(
      new tls_connection(std::make_unique<state>(state{std::move(*c), &deadline, wait_ms})));
}

bool tls_connection::write_all(std::string_view data) {
  SSL* ssl = state_->connection.ssl.get();
  while (!data.empty()) {
    if (state_->deadline->passed()) return false;
    const int piece = static_cast<int>(std::min<std::size_t>(data.size(), INT32_MAX));
    const int n = SSL_write(ssl, data.data(), piece);
    if (n <= 0) {
      ERR_clear_error();
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::ptrdiff_t tls_connection::read_some(char* buffer, std::size_t size) {
  SSL* ssl = state_->connection.ssl.get();
  const int wait = state_->deadline->remaining_ms(state_->wait_ms);
  if (wait <= 0) return -1;
  const std::size_t n = ::read_some(ssl, state_->connection.fd.get(), buffer, size, wait);
  if (n > 0) return static_cast<std::ptrdiff_t>(n);
  const bool closed = (SSL_get_shutdown(ssl) & SSL_RECEIVED_SHUTDOWN) != 0;
  ERR_clear_error();
  return closed ? 0 : -1;
}

bool tls_connection::resumed() const {
  return SSL_session_reused(state_->connection.ssl.get()) == 1;
}

void tls_connection::finish() {
  remember_session(state_->connection);
  // Tell the server we are done without waiting for its reply.
  SSL_shutdown(state_->connection.ssl.get());
  ERR_clear_error();
}
