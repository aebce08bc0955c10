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

}  // namespace

http_answer exchange_over_tls(const std::string& host, std::string_view request, int timeout_ms) {
  const host_port target = split_host_port(host);
  if (target.host.empty() || target.port == 0) return {};
  SSL_CTX* context = run_context();
  if (!context) return {};

  // The handshake needs a bound too; the call's own wait serves for it (5 s when none is set).
  const int handshake_ms = timeout_ms > 0 ? timeout_ms : 5000;
  socket_fd fd(connect_tcp(target.host, target.port, handshake_ms));
  if (fd.get() < 0) return {};

  ssl_ptr ssl(SSL_new(context));
  if (!ssl || SSL_set_fd(ssl.get(), fd.get()) != 1) return {};
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl.get());
  if (is_ip_address(target.host)) {
    if (X509_VERIFY_PARAM_set1_ip_asc(param, target.host.c_str()) != 1) return {};
  } else {
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (X509_VERIFY_PARAM_set1_host(param, target.host.c_str(), 0) != 1 ||
        SSL_set_tlsext_host_name(ssl.get(), target.host.c_str()) != 1)
      return {};
  }

  const std::string target_key = target.host + ":" + std::to_string(target.port);
  session_cache& sessions = run_sessions();
  if (sessions.session && sessions.target == target_key)
    SSL_set_session(ssl.get(), sessions.session.get());

  const bool verified = SSL_connect(ssl.get()) == 1 &&
                        SSL_get_verify_result(ssl.get()) == X509_V_OK &&
                        SSL_get0_peer_certificate(ssl.get()) != nullptr;
  if (!verified || request.size() > static_cast<std::size_t>(INT32_MAX) ||
      SSL_write(ssl.get(), request.data(), static_cast<int>(request.size())) !=
          static_cast<int>(request.size())) {
    ERR_clear_error();
    return {};
  }

  if (timeout_ms > 0) set_timeouts(fd.get(), timeout_ms);
  http_answer answer = read_http_answer([&](char* buffer, std::size_t size) {
    return read_some(ssl.get(), fd.get(), buffer, size, timeout_ms);
  });
  answer.resumed = SSL_session_reused(ssl.get()) == 1;
  // Session tickets arrive after the handshake; by now the answer has brought them in.
  ssl_session_ptr session(SSL_get1_session(ssl.get()));
  if (session && SSL_SESSION_is_resumable(session.get()) == 1) {
    sessions.target = target_key;
    sessions.session = std::move(session);
  }
  // Tell the server we are done without waiting for its reply.
  SSL_shutdown(ssl.get());
  ERR_clear_error();
  return answer;
}
