#pragma once
// Reads one HTTP answer from a byte source: the head up to its empty line, then the body by its
// framing (Content-Length, chunked transfer coding, or until the peer closes), stopping as soon
// as the body is complete, so a server that keeps the connection open costs no waiting.
//
// Everything the server sends is bounded: a head of at most max_head_bytes, a body of at most
// max_body_bytes (declared or received), at most max_interim_answers interim (1xx) answers before
// the real one. Past a bound, with a framing that cannot be read, or when the source ends before
// the answer's declared end, the answer is not complete.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

inline constexpr std::size_t max_head_bytes = 64 * 1024;
inline constexpr std::uint64_t max_body_bytes = 64ULL * 1024 * 1024;
inline constexpr int max_interim_answers = 4;

// Fills `buffer` with up to `size` bytes and gives their number (more than 0); 0 when the peer
// closed the connection; a negative number when reading failed (no data within the allowed wait,
// the exchange's time was up, or a connection error).
using byte_source = std::function<std::ptrdiff_t(char* buffer, std::size_t size)>;

struct http_answer {
  std::string head;  // status line and header lines, each with its CR LF, and the empty line
  std::string body;  // the body as sent, chunked coding removed
  // The whole answer arrived as its framing declares it. When false, head and body hold what
  // arrived within the bounds, and the answer must not be taken for the server's word.
  bool complete = false;
  bool resumed = false;  // the TLS connection resumed an earlier session of this run
};

[[nodiscard]] http_answer read_http_answer(const byte_source& source);
