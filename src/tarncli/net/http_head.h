#pragma once
// The head of an HTTP/1 answer, as far as this client needs it: the status, how the body is
// framed, and where a redirect leads. Read by the API exchange and by the downloads alike.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct http_head {
  int status = 0;
  bool chunked = false;                 // the transfer coding is chunked
  std::optional<std::uint64_t> length;  // Content-Length, when given
  std::string location;                 // the Location of a redirect
  // The server keeps the connection open after this answer: HTTP/1.1 without "Connection: close"
  // (an HTTP/1.0 answer ends its connection).
  bool keep_alive = false;
  [[nodiscard]] bool interim() const { return status >= 100 && status < 200; }
  [[nodiscard]] bool without_body() const { return status == 204 || status == 304; }
};

// Reads a head (status line and header lines, each ended by CR LF). Nothing for a head that is
// not an HTTP/1 answer, that readers could take in two ways (a folded header line, a blank
// between a header's name and its colon), or whose body's end cannot be told: a Content-Length
// that is no number, several that disagree, or a transfer coding other than chunked alone.
[[nodiscard]] std::optional<http_head> read_http_head(std::string_view head);
