#pragma once
// Reads one HTTP answer from a byte source: the head up to its empty line, then the body by its
// framing (Content-Length, chunked transfer coding, or until the source ends), stopping as soon
// as the body is complete, so a server that keeps the connection open costs no waiting.

#include <cstddef>
#include <functional>
#include <string>

// Fills `buffer` with up to `size` bytes and gives their number; 0 when nothing more comes (the
// peer closed, stayed silent for the allowed wait, or the connection failed).
using byte_source = std::function<std::size_t(char* buffer, std::size_t size)>;

struct http_answer {
  std::string head;      // status line and header lines, each with its CR LF, and the empty line
  std::string body;      // the body as sent, chunked coding removed
  bool resumed = false;  // the TLS connection resumed an earlier session of this run
};

// A source that ends early leaves what arrived: a head without its empty line stays in `head`,
// a body cut short keeps the bytes that came.
[[nodiscard]] http_answer read_http_answer(const byte_source& source);
