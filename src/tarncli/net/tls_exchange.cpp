#include "tarncli/net/tls_exchange.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "common/endpoints.h"
#include "common/unique_fd.h"
#include "tarncli/net/diagnostics.h"

namespace {

constexpr int default_wait_ms = 5000;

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

// The last resumable session per server ("host:port") of this run. A connection that replaces
// an earlier one to the same server (the login check's after the version file's, or one the API
// server closed between two calls) resumes its session instead of repeating the full handshake
// and chain verification. A session only ever comes from a connection that passed verification
// for exactly that host name. The API connection may be opened on a thread of its own while the
// version file is fetched, hence the lock.
struct session_cache {
  std::mutex mutex;
  std::map<std::string, ssl_session_ptr> by_target;
};
session_cache& run_sessions() {
  static session_cache cache;
  return cache;
}
// A run talks to two or three servers (API, downloads, a redirect's target); more than this
// many is no reason to hold sessions.
constexpr std::size_t max_cached_sessions = 8;

// One context for the whole run, shared by every call and thread; made again only when the extra
// roots of the endpoint settings change (tests switch between sandboxes).
SSL_CTX* run_context() {
  // A session's reads open their connections side by side.
  static std::mutex mutex;
  const std::lock_guard<std::mutex> context_lock(mutex);
  static ssl_ctx_ptr context;
  static std::string context_ca_file;
  const std::string& ca_file = endpoints().ca_file;
  if (context && context_ca_file == ca_file) return context.get();
  // Sessions of another trust setting must not be carried over.
  {
    session_cache& sessions = run_sessions();
    const std::lock_guard<std::mutex> lock(sessions.mutex);
    sessions.by_target.clear();
  }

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

// The system resolver has no time limit of its own, so it runs on a thread of its own and is
// waited for only until the deadline. A lookup still running then is abandoned: it frees what it
// finds when it ends, and the run goes on (and soon ends) without it.
struct lookup {
  std::mutex mutex;
  std::condition_variable done_signal;
  bool done = false;
  bool abandoned = false;
  addrinfo* found = nullptr;
};

// How often a wait looks at a stop request from another thread.
constexpr std::chrono::milliseconds stop_check_interval{20};

bool stop_requested(const std::atomic<bool>* stop) {
  return stop != nullptr && stop->load(std::memory_order_relaxed);
}

addrinfo_ptr resolve(const std::string& host, int port, const exchange_deadline& deadline,
                     const std::atomic<bool>* stop) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  const std::string service = std::to_string(port);
  addrinfo* found = nullptr;
  if (is_ip_address(host)) {
    hints.ai_flags |= AI_NUMERICHOST;
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) return nullptr;
    return addrinfo_ptr(found);
  }
  auto state = std::make_shared<lookup>();
  try {
    std::thread([state, host, service, hints] {
      addrinfo* result = nullptr;
      if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &result) != 0) result = nullptr;
      const std::lock_guard<std::mutex> lock(state->mutex);
      if (state->abandoned) {
        if (result) freeaddrinfo(result);
      } else {
        state->found = result;
      }
      state->done = true;
      state->done_signal.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return nullptr;
  }
  std::unique_lock<std::mutex> lock(state->mutex);
  while (!state->done && !deadline.passed() && !stop_requested(stop)) {
    std::chrono::milliseconds wait(deadline.remaining_ms());
    if (stop) wait = std::min(wait, stop_check_interval);
    state->done_signal.wait_for(lock, wait, [&] { return state->done; });
  }
  if (!state->done) {
    state->abandoned = true;
    return nullptr;
  }
  return addrinfo_ptr(std::exchange(state->found, nullptr));
}

// Waits until `fd` is ready for `events`; false on silence past the wait (the deadline when
// `wait_ms` is 0), past the deadline, or when another thread asked to stop.
bool wait_ready(int fd, short events, int wait_ms, const exchange_deadline& deadline,
                const std::atomic<bool>* stop) {
  const exchange_deadline silence(std::chrono::milliseconds(
      wait_ms > 0 ? std::min(wait_ms, deadline.remaining_ms()) : deadline.remaining_ms()));
  while (!stop_requested(stop)) {
    int ms = std::min(silence.remaining_ms(), deadline.remaining_ms());
    if (ms == 0) return false;
    if (stop) ms = std::min(ms, static_cast<int>(stop_check_interval.count()));
    pollfd p{fd, events, 0};
    const int ready = ::poll(&p, 1, ms);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
  return false;
}

// "address:port" of a resolved address, for the trace and the causes of failures.
std::string address_text(const addrinfo* a) {
  char host[INET6_ADDRSTRLEN] = {};
  int port = 0;
  if (a->ai_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
    ::inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
    port = ntohs(v4->sin_port);
    return std::string(host) + ":" + std::to_string(port);
  }
  if (a->ai_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(a->ai_addr);
    ::inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
    port = ntohs(v6->sin6_port);
    return "[" + std::string(host) + "]:" + std::to_string(port);
  }
  return "an address";
}

// The cause of a connection that could not be made to `address`, in words.
std::string connect_cause(const std::string& address, int error) {
  if (error == ECONNREFUSED) return "connection to " + address + " refused";
  if (error == ETIMEDOUT) return "connection to " + address + ": no answer in time";
  return "connection to " + address + " failed: " + std::strerror(error);
}

// A connected, non-blocking TCP socket to one of the addresses, or an invalid one (its cause
// noted).
unique_fd connect_tcp(const addrinfo* list, const exchange_deadline& deadline,
                      const std::atomic<bool>* stop) {
  std::string cause = "no address to connect to";
  for (const addrinfo* a = list; a; a = a->ai_next) {
    const std::string address = address_text(a);
    trace_step("connecting to " + address);
    unique_fd fd(
        ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol));
    if (!fd.valid()) {
      cause = connect_cause(address, errno);
      continue;
    }
    // The request goes out in one write; without this, Nagle's algorithm would hold it back.
    const int one = 1;
    ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd.get(), a->ai_addr, a->ai_addrlen) == 0) return fd;
    if (errno != EINPROGRESS) {
      cause = connect_cause(address, errno);
      continue;
    }
    if (!wait_ready(fd.get(), POLLOUT, 0, deadline, stop)) {
      cause = "connection to " + address + ": no answer within " +
              std::to_string((exchange_time_limit.count() + 999) / 1000) + " s";
      continue;
    }
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) return fd;
    cause = connect_cause(address, error);
  }
  if (!stop_requested(stop)) note_failure_cause(cause);
  return {};
}

// The subject or issuer name of a certificate on one line.
std::string name_line(const X509_NAME* name) {
  char text[512] = {};
  if (name) X509_NAME_oneline(name, text, sizeof text);
  return text;
}

// Why a handshake with `host` failed, in words: the certificate's verification result, else the
// TLS layer's first error.
std::string handshake_cause(SSL* ssl, const std::string& host, bool timed_out) {
  const long result = SSL_get_verify_result(ssl);
  if (result != X509_V_OK) {
    const std::string& ca_file = endpoints().ca_file;
    std::string cause =
        "certificate for " + host + " not trusted: " + X509_verify_cert_error_string(result);
    cause += ca_file.empty() ? " (no ca_file in the endpoint settings)"
                             : " (endpoints ca_file " + ca_file + ")";
    return cause;
  }
  if (timed_out) return "TLS handshake with " + host + ": no answer in time";
  const unsigned long error = ERR_peek_error();
  if (error != 0) {
    char text[256] = {};
    ERR_error_string_n(error, text, sizeof text);
    return "TLS handshake with " + host + " failed: " + text;
  }
  return "TLS handshake with " + host + " failed: the connection was closed";
}

}  // namespace

int exchange_deadline::remaining_ms(int wait_ms) const {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      end_ - std::chrono::steady_clock::now());
  long long ms = std::max<long long>(0, left.count());
  if (wait_ms > 0) ms = std::min<long long>(ms, wait_ms);
  return static_cast<int>(std::min<long long>(ms, INT_MAX));
}

struct tls_connection::state {
  unique_fd fd;
  ssl_ptr ssl;
  std::string target_key;
  exchange_deadline deadline{std::chrono::milliseconds(0)};
  int wait_ms = default_wait_ms;
  const std::atomic<bool>* stop = nullptr;  // while opening: another thread may ask to give up
  bool waited_out = false;  // the last step that failed ran out of its wait or the deadline

  // Runs one TLS step until it succeeds; false when it fails or the peer keeps us waiting.
  template <typename Step>
  int drive(Step step) {
    while (true) {
      const int result = step();
      if (result > 0) return result;
      switch (SSL_get_error(ssl.get(), result)) {
        case SSL_ERROR_WANT_READ:
          if (!wait_ready(fd.get(), POLLIN, wait_ms, deadline, stop)) {
            waited_out = true;
            return -1;
          }
          break;
        case SSL_ERROR_WANT_WRITE:
          if (!wait_ready(fd.get(), POLLOUT, wait_ms, deadline, stop)) {
            waited_out = true;
            return -1;
          }
          break;
        case SSL_ERROR_ZERO_RETURN:
          return 0;
        default:
          return -1;
      }
    }
  }
};

tls_connection::tls_connection(std::unique_ptr<state> s) : state_(std::move(s)) {}
tls_connection::~tls_connection() = default;

std::unique_ptr<tls_connection> tls_connection::open(const std::string& host,
                                                     const exchange_deadline& deadline, int wait_ms,
                                                     const std::atomic<bool>* stop) {
  const host_port target = split_host_port(host);
  if (target.host.empty() || target.port == 0) return nullptr;
  SSL_CTX* context = run_context();
  if (!context) return nullptr;

  auto s = std::make_unique<state>();
  s->deadline = deadline;
  s->wait_ms = wait_ms > 0 ? wait_ms : default_wait_ms;
  s->stop = stop;
  trace_step("looking up " + target.host);
  const addrinfo_ptr addresses = resolve(target.host, target.port, deadline, stop);
  if (!addresses) {
    if (!stop_requested(stop))
      note_failure_cause(deadline.passed()
                             ? "name " + target.host + ": no answer within " +
                                   std::to_string(exchange_time_limit.count() / 1000) + " s"
                             : "name " + target.host + " not found");
    return nullptr;
  }
  s->fd = connect_tcp(addresses.get(), deadline, stop);
  if (!s->fd.valid()) return nullptr;

  s->ssl.reset(SSL_new(context));
  if (!s->ssl || SSL_set_fd(s->ssl.get(), s->fd.get()) != 1) return nullptr;
  X509_VERIFY_PARAM* param = SSL_get0_param(s->ssl.get());
  if (is_ip_address(target.host)) {
    if (X509_VERIFY_PARAM_set1_ip_asc(param, target.host.c_str()) != 1) return nullptr;
  } else {
    // The name is looked for in the subjectAltName only, never in the subject's common name: a
    // certificate without one names no host (RFC 6125).
    X509_VERIFY_PARAM_set_hostflags(
        param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS | X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
    if (X509_VERIFY_PARAM_set1_host(param, target.host.c_str(), 0) != 1 ||
        SSL_set_tlsext_host_name(s->ssl.get(), target.host.c_str()) != 1)
      return nullptr;
  }

  s->target_key = target.host + ":" + std::to_string(target.port);
  {
    session_cache& sessions = run_sessions();
    const std::lock_guard<std::mutex> lock(sessions.mutex);
    const auto found = sessions.by_target.find(s->target_key);
    if (found != sessions.by_target.end()) SSL_set_session(s->ssl.get(), found->second.get());
  }

  SSL* ssl = s->ssl.get();
  const bool handshake = s->drive([ssl] { return SSL_connect(ssl); }) == 1;
  const bool verified = handshake && SSL_get_verify_result(ssl) == X509_V_OK &&
                        SSL_get0_peer_certificate(ssl) != nullptr;
  if (!verified && !stop_requested(stop))
    note_failure_cause(handshake_cause(ssl, target.host, deadline.passed()));
  ERR_clear_error();
  if (!verified) return nullptr;
  if (debug_trace_on()) {
    const X509* peer = SSL_get0_peer_certificate(ssl);
    trace_step(std::string(SSL_get_version(ssl)) + " with " + target.host +
               (SSL_session_reused(ssl) == 1 ? " (resumed)" : "") + ", certificate subject " +
               name_line(X509_get_subject_name(peer)) + ", issuer " +
               name_line(X509_get_issuer_name(peer)));
  }
  s->stop = nullptr;
  return std::unique_ptr<tls_connection>(new tls_connection(std::move(s)));
}

bool tls_connection::write_all(std::string_view data) {
  SSL* ssl = state_->ssl.get();
  while (!data.empty()) {
    const int piece = static_cast<int>(std::min<std::size_t>(data.size(), INT_MAX));
    const char* at = data.data();
    const int n = state_->drive([ssl, at, piece] { return SSL_write(ssl, at, piece); });
    if (n <= 0) {
      ERR_clear_error();
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void tls_connection::set_deadline(const exchange_deadline& deadline, int wait_ms) {
  state_->deadline = deadline;
  state_->wait_ms = wait_ms > 0 ? wait_ms : default_wait_ms;
}

bool tls_connection::found_closed() {
  pollfd p{state_->fd.get(), POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&p, 1, 0);
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) return false;
  if (ready < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return true;
  // Something arrived unasked. Messages of the TLS layer (session tickets) are taken in and leave
  // the connection usable; the close alert, the end of the stream or any data is the end of it.
  SSL* ssl = state_->ssl.get();
  char byte = 0;
  const int n = SSL_read(ssl, &byte, 1);
  const bool open = n <= 0 && SSL_get_error(ssl, n) == SSL_ERROR_WANT_READ;
  ERR_clear_error();
  return !open;
}

std::ptrdiff_t tls_connection::read_some(char* buffer, std::size_t size) {
  SSL* ssl = state_->ssl.get();
  const int piece = static_cast<int>(std::min<std::size_t>(size, 1 << 30));
  if (state_->deadline.passed()) {
    state_->waited_out = true;
    return -1;
  }
  const int n = state_->drive([ssl, buffer, piece] { return SSL_read(ssl, buffer, piece); });
  if (n < 0) ERR_clear_error();
  return n;
}

bool prepare_tls_context() { return run_context() != nullptr; }

bool tls_connection::ended_by_peer() const { return !state_->waited_out; }

bool tls_connection::resumed() const { return SSL_session_reused(state_->ssl.get()) == 1; }

void tls_connection::finish() {
  SSL* ssl = state_->ssl.get();
  // Session tickets arrive after the handshake; by now the answer has brought them in.
  ssl_session_ptr session(SSL_get1_session(ssl));
  if (session && SSL_SESSION_is_resumable(session.get()) == 1) {
    session_cache& sessions = run_sessions();
    const std::lock_guard<std::mutex> lock(sessions.mutex);
    if (sessions.by_target.size() >= max_cached_sessions &&
        !sessions.by_target.contains(state_->target_key))
      sessions.by_target.clear();
    sessions.by_target[state_->target_key] = std::move(session);
  }
  // Tell the server we are done without waiting for its reply.
  SSL_shutdown(ssl);
  ERR_clear_error();
}

http_answer exchange_on(tls_connection& connection, std::string_view request, const body_form& form,
                        bool finish_after) {
  http_answer answer;
  answer.written = true;
  if (!connection.write_all(request)) return answer;
  answer = read_http_answer(
      [&](char* buffer, std::size_t size) { return connection.read_some(buffer, size); }, form);
  answer.written = true;
  answer.resumed = connection.resumed();
  if (finish_after) connection.finish();
  return answer;
}

http_answer exchange_over_tls(const std::string& host, std::string_view request, int wait_ms,
                              std::chrono::milliseconds time_limit, const body_form& form) {
  const exchange_deadline deadline(time_limit);
  std::unique_ptr<tls_connection> connection = tls_connection::open(host, deadline, wait_ms);
  if (!connection) return {};
  return exchange_on(*connection, request, form, true);
}
