#pragma once
// HTTPS GETs from the provider's download server: the version file, setup programs and their
// signatures. They go over the same verified TLS connections as the API calls (tls_exchange.h):
// TLS 1.2 at least, the system's trusted roots plus the `ca_file` endpoint setting, the host name
// checked. A redirect (301, 302, 307, 308) is followed up to five times, to https addresses only,
// each host verified anew.
//
// An answer "arrives" when it is complete and its HTTP status is 200 (another 2xx, such as 206
// for a part of the file, is not the file); a refused or broken
// connection, a failed verification, a passed bound, a redirect that cannot be followed or an
// error status (404, 500, ...) all count as no answer. Nothing is written to the tool's output.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tarncli/net/http_answer.h"

// Bounds of one GET, redirects included.
struct download_limits {
  std::uint64_t max_bytes;                    // body size, declared or received
  std::chrono::milliseconds total;            // from the first connection to the body's end
  std::chrono::milliseconds progress_window;  // in every window of this length ...
  std::uint64_t min_bytes_per_window;         // ... at least this many bytes arrive
};

// A version file or signature larger than 64 KiB is not one of ours. The version file is
// fetched before every API command: its worst case stays short.
inline constexpr download_limits text_download_limits{64ull * 1024, std::chrono::seconds(15),
                                                      std::chrono::seconds(15), 1};
// A setup program may be large and the line slow, so the download only stops when it stalls
// (under 1 KiB/s for 30 s), passes 512 MiB, or after a generous upper bound.
inline constexpr download_limits setup_download_limits{
    512ull * 1024 * 1024, std::chrono::minutes(15), std::chrono::seconds(30), 30ull * 1024};

// GETs `url` (https only), giving the body to `sink` piece by piece. True when the whole body
// of a 200 answer arrived within `limits` and the sink took all of it.
[[nodiscard]] bool https_get(const std::string& url, const download_limits& limits,
                             const body_sink& sink);

// Reading one answer of a download, apart from its connection (tests and fuzzing feed it bytes).
// The body is read as http_answer_reader reads it; a sink that refuses a piece stops the
// transfer, which then counts as failed.
using download_source = byte_source;
struct download_answer {
  int status = 0;         // 0: no readable answer head arrived
  std::string location;   // the Location of a redirect
  bool complete = false;  // a 200 answer whose whole body went to the sink within the bounds
};
// Interim 1xx answers are skipped; the body is read only for status 200. The size and progress
// bounds of `limits` apply here; the source keeps to the time bound.
[[nodiscard]] download_answer read_download_answer(const download_source& source,
                                                   const download_limits& limits,
                                                   const body_sink& sink);

// The body of a small text file (text_download_limits); nothing when no answer arrived.
[[nodiscard]] std::optional<std::string> https_get_text(const std::string& url);

// Writes the body to the open file descriptor `fd` as it arrives (setup_download_limits); false
// when no answer arrived or writing failed (the file then holds whatever arrived).
[[nodiscard]] bool https_get_to_file(const std::string& url, int fd);

// An https address split for the request: `host` as written ("name", "name:port", "[v6]:port")
// and `target`, the path with its query (at least "/"; a fragment is dropped).
struct https_url {
  std::string host;
  std::string target;
  bool operator==(const https_url&) const = default;
};

// Nothing for another scheme, user information, an empty host, or characters that have no
// place in a request line or Host header (blanks, controls, ...).
[[nodiscard]] std::optional<https_url> parse_https_url(std::string_view url);

// Where a redirect's Location leads from `from`, resolved as RFC 3986 (section 5.2) says: an
// absolute https address, a scheme-relative "//host/path", an absolute path, a path relative to
// `from`'s folder, a query alone (on `from`'s path) or a fragment alone (`from` itself); "." and
// ".." segments are removed and a fragment is dropped. Nothing for an empty Location, any other
// scheme or a malformed address.
[[nodiscard]] std::optional<https_url> follow_location(const https_url& from,
                                                       std::string_view location);
