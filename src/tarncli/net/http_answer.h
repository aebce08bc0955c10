#pragma once
// Reads HTTP answers from a byte source: the head up to its empty line, then the body by its
// framing (Content-Length, chunked transfer coding, or until the peer closes), stopping as soon
// as the body is complete, so a server that keeps the connection open costs no waiting. The API
// exchange keeps the body in one buffer; the downloads hand it on in pieces as it arrives.
//
// Everything the server sends is bounded: a head of at most max_head_bytes, a body of at most the
// caller's bound (declared or received), at most max_interim_answers interim (1xx) answers before
// the real one. Past a bound, with a framing that cannot be read, or when the source ends before
// the answer's declared end, the answer is not complete.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tarncli/net/http_head.h"

inline constexpr std::size_t max_head_bytes = std::size_t{64} * 1024;
inline constexpr std::uint64_t max_body_bytes = 64ULL * 1024 * 1024;
inline constexpr int max_interim_answers = 4;

// Fills `buffer` with up to `size` bytes and gives their number (more than 0); 0 when the peer
// closed the connection (orderly: its TLS close alert); a negative number when reading failed (no
// data within the allowed wait, the exchange's time was up, or a cut connection or other error).
using byte_source = std::function<std::ptrdiff_t(char* buffer, std::size_t size)>;

// Receives the body in pieces as they arrive; false stops the reading (the body is then not
// complete). A piece views the reader's buffer and is valid during the call only.
using body_sink = std::function<bool(std::string_view piece)>;

// One answer read from a source: first its head, then its body.
class http_answer_reader {
 public:
  explicit http_answer_reader(const byte_source& source) : source_(source) {}
  http_answer_reader(const http_answer_reader&) = delete;
  http_answer_reader& operator=(const http_answer_reader&) = delete;

  // Reads heads up to the one of the final answer, skipping interim answers. Nothing when a head
  // does not end within max_head_bytes or before the source ends, cannot be read (read_http_head),
  // or when more than max_interim_answers interim answers come.
  [[nodiscard]] std::optional<http_head> read_head();
  // Gives up the text of the last head read (status line, header lines and the empty line, each
  // with its CR LF); when no head ended, what arrived of it, at most max_head_bytes.
  [[nodiscard]] std::string take_head_text() { return std::move(head_text_); }

  // Reads the body of the answer whose head is `head` by its framing and hands it to `sink` as it
  // arrives, never more than `max_bytes`. True when the whole body arrived and the sink took it:
  // the declared length reached, the last chunk read (trailer lines are not waited for), or, for
  // a body without framing, the peer closed the connection orderly.
  [[nodiscard]] bool read_body(const http_head& head, std::uint64_t max_bytes,
                               const body_sink& sink);
  // After a body that read_body read whole: the answer ended where its framing says and nothing
  // after it has arrived, so the connection can carry another request (when the server keeps it
  // open). A chunked body counts only when the empty line after its last chunk arrived with it;
  // trailer lines, or an empty line still on its way, are not waited for.
  [[nodiscard]] bool ended_cleanly(const http_head& head);

 private:
  bool more();
  std::size_t find(std::string_view what, std::size_t limit);
  std::size_t available(std::size_t count);
  std::string_view take(std::size_t count);
  [[nodiscard]] std::size_t buffered() const { return data_.size() - pos_; }
  bool pass_on(std::size_t count, std::uint64_t max_bytes, const body_sink& sink);
  bool read_sized(std::uint64_t length, std::uint64_t max_bytes, const body_sink& sink);
  bool read_chunked(std::uint64_t max_bytes, const body_sink& sink);

  enum class ending { none, closed, failed };
  const byte_source& source_;
  std::string data_;  // bytes read and not yet used, from pos_
  std::size_t pos_ = 0;
  ending end_ = ending::none;
  std::uint64_t received_ = 0;  // body bytes handed on
  std::string head_text_;
};

// How the API exchange keeps a body: `append` adds one piece as it arrived to the body, and a body
// of a declared length is given `room(length)` bytes at once, so that it is not regrown.
struct body_form {
  void (*append)(std::string& body, std::string_view piece);
  std::size_t (*room)(std::uint64_t length);
};
// The body as sent.
extern const body_form body_as_sent;

struct http_answer {
  std::string head;  // status line and header lines, each with its CR LF, and the empty line
  std::string body;  // the body kept in its form (as sent unless asked otherwise)
  // The whole answer arrived as its framing declares it. When false, head and body hold what
  // arrived within the bounds, and the answer must not be taken for the server's word.
  bool complete = false;
  bool resumed = false;  // the TLS connection resumed an earlier session of this run
  // Some of the request went out: the server may have it, whatever arrived in answer. False only
  // when the exchange failed before the first byte of the request was written.
  bool written = false;
  // The answer is complete, framed by its length or chunks, ended cleanly and the server keeps the
  // connection open: the next request may go over the same connection.
  bool reusable = false;
};

// One answer with a body of at most max_body_bytes, the body kept in one buffer.
[[nodiscard]] http_answer read_http_answer(const byte_source& source,
                                           const body_form& form = body_as_sent);
