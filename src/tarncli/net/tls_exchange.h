#pragma once
// Requests over fresh, verified TLS connections, each exchange bounded in time.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "tarncli/net/http_answer.h"

// The hashed folder of the system's trusted roots; looked up one certificate at a time during
// verification instead of parsing the whole bundle. The download client uses the same folder.
inline constexpr const char* system_trust_folder = "/etc/ssl/certs";

// The longest one exchange may take, from name resolution to the last byte of the answer.
inline constexpr std::chrono::milliseconds exchange_time_limit{30000};

// The moment by which an exchange has to be over.
class exchange_deadline {
 public:
  explicit exchange_deadline(std::chrono::milliseconds budget)
      : end_(std::chrono::steady_clock::now() + budget) {}
  // Milliseconds left, at least 0; `wait_ms` caps it when positive.
  [[nodiscard]] int remaining_ms(int wait_ms = 0) const;
  [[nodiscard]] bool passed() const { return remaining_ms() == 0; }

 private:
  std::chrono::steady_clock::time_point end_;
};

// Makes the run's one TLS context (trust setting included) now instead of at the first
// connection. Connections are opened on two threads at once only after this; false when there
// is no context (no connection could be opened either).
bool prepare_tls_context();

// One TLS connection to a server whose certificate has been verified for its name, also for
// callers that frame their answers themselves (the downloads). Opened exactly as
// exchange_over_tls opens its connections: the run's one context and trust setting, the run's
// last session of that server resumed. Every step waits at most `wait_ms` for the peer and never
// past the deadline (kept from open() until set_deadline gives a new one).
class tls_connection {
 public:
  // Resolves `host` ("name", "name:port", "[v6]:port"; port 443 when none is given), connects,
  // runs the handshake with the name sent as SNI (not for an IP address) and verifies the chain
  // against the system's trusted roots plus the endpoint setting ca_file, and the name or IP
  // address against the certificate's subjectAltName (its common name does not count). Nothing when
  // any of it fails or the deadline passes; then nothing has been sent but the handshake. When
  // `stop` is given, another thread may set it to end the opening early (within a few tens of
  // milliseconds), also without a connection.
  [[nodiscard]] static std::unique_ptr<tls_connection> open(
      const std::string& host, const exchange_deadline& deadline, int wait_ms,
      const std::atomic<bool>* stop = nullptr);
  ~tls_connection();
  tls_connection(const tls_connection&) = delete;
  tls_connection& operator=(const tls_connection&) = delete;

  // The bounds of the next exchange on a connection that is kept open.
  void set_deadline(const exchange_deadline& deadline, int wait_ms);
  // Looks, without waiting, whether the peer has closed the connection (its close alert, the end
  // of the stream, a reset) or sent something nobody asked for; either way it can carry no
  // request. Messages of the TLS layer alone (session tickets) leave it open.
  [[nodiscard]] bool found_closed();
  // Writes all of `data`; false when the connection failed or the time was up.
  [[nodiscard]] bool write_all(std::string_view data);
  // Bytes read (more than 0), 0 when the peer closed the connection with its TLS close alert,
  // negative on silence past the wait, past the deadline, a cut connection or an error.
  [[nodiscard]] std::ptrdiff_t read_some(char* buffer, std::size_t size);
  // After a write or read that failed: it failed because the peer ended the connection (its close
  // alert, the end of the stream, a reset), not because the wait or the deadline ran out.
  [[nodiscard]] bool ended_by_peer() const;
  // The connection resumed a verified session of this run.
  [[nodiscard]] bool resumed() const;
  // Keeps the session for later connections to the same server and tells the peer we are done.
  void finish();

  struct state;

 private:
  explicit tls_connection(std::unique_ptr<state> s);
  std::unique_ptr<state> state_;
};

// Writes `request` in one piece on an open connection and reads the answer (read_http_answer,
// the body kept in `form`) within the connection's bounds. From the first byte on, the request
// counts as sent (`written`): the server may have it. With `finish_after`, a connection whose
// request went out is finished (tls_connection::finish) once the answer is read.
[[nodiscard]] http_answer exchange_on(tls_connection& connection, std::string_view request,
                                      const body_form& form, bool finish_after = false);

// One request: connects as tls_connection::open does, writes `request` in one piece and reads
// the answer (read_http_answer, the body kept in `form`), waiting at most `wait_ms` (5 s when 0)
// for each piece of data and ending the whole exchange `time_limit` after it began. Any failure
// before the request is written gives an empty, incomplete answer and sends nothing (`written`
// false).
[[nodiscard]] http_answer exchange_over_tls(
    const std::string& host, std::string_view request, int wait_ms,
    std::chrono::milliseconds time_limit = exchange_time_limit,
    const body_form& form = body_as_sent);
