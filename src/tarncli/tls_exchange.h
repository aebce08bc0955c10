#pragma once
// One request over a fresh, verified TLS connection to an API server.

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
