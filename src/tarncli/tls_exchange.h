#pragma once
// One request over a fresh, verified TLS connection to an API server.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "tarncli/http_answer.h"

// The hashed folder of the system's trusted roots; looked up one certificate at a time during
// verification instead of parsing the whole bundle. The download client uses the same folder.
inline constexpr const char* system_trust_folder = "/etc/ssl/certs";

// Connects to `host` ("name", "name:port", "[v6]:port"; port 443 when none is given), runs the TLS
// handshake with the name sent as SNI (not for an IP address) and verifies the chain against the
// system's trusted roots plus the endpoint setting ca_file, and the name or IP address against
// the certificate. Only then writes `request` in one piece and reads the answer, waiting at most
// `timeout_ms` for each piece of data. Any failure before the request is written gives an empty
// answer and sends nothing.
[[nodiscard]] http_answer exchange_over_tls(const std::string& host, std::string_view request,
                                            int timeout_ms);

// A verified TLS connection for callers that frame their answers themselves (the downloads). It
// is opened exactly as exchange_over_tls opens its connections: the run's one context and trust
// setting, the host name or IP address checked, the run's last session of that server resumed.
class tls_stream {
 public:
  struct state;
  explicit tls_stream(std::unique_ptr<state> s);
  tls_stream(tls_stream&&) noexcept;
  tls_stream& operator=(tls_stream&&) noexcept;
  // Ends the connection with a TLS close alert, without waiting for the peer's.
  ~tls_stream();

  // Sends all of `data`; false when the connection failed.
  [[nodiscard]] bool write_all(std::string_view data);
  // Waits at most `timeout_ms` for data and reads what is there (up to `size` bytes); 0 on
  // silence, close or error.
  [[nodiscard]] std::size_t read_some(char* buffer, std::size_t size, int timeout_ms);
  // After read_some gave 0: true when the peer ended the stream with its TLS close alert, so
  // that what arrived is complete; false after silence, a cut connection or an error.
  [[nodiscard]] bool closed_by_peer() const;

 private:
  std::unique_ptr<state> state_;
};

// Connects and verifies as described above, each step waiting at most `timeout_ms`; nothing
// when the host cannot be reached or its certificate is not trusted for its name.
[[nodiscard]] std::unique_ptr<tls_stream> open_tls_stream(const std::string& host, int timeout_ms);
