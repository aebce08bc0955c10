#include "tarncli/net/http_answer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string_view>

#include "common/text.h"
#include "tarncli/net/http_head.h"

namespace {

constexpr auto npos = std::string_view::npos;
// A chunk-size line holds a few hex digits and perhaps extensions; nothing real comes near this.
constexpr std::size_t max_chunk_line_bytes = 4096;

// The bytes read so far and the position up to which they are used.
class input {
 public:
  explicit input(const byte_source& source) : source_(source) {}

  // Reads once more; false when the source has ended (closed or failed).
  bool more() {
    if (end_ != ending::none) return false;
    std::array<char, 16384> chunk{};
    const std::ptrdiff_t n = source_(chunk.data(), chunk.size());
    if (n <= 0) {
      end_ = n == 0 ? ending::closed : ending::failed;
      return false;
    }
    data_.append(chunk.data(), static_cast<std::size_t>(n));
    return true;
  }
  [[nodiscard]] bool closed() const { return end_ == ending::closed; }

  // The offset of `what` from the read position, reading more as needed; npos when the source
  // ends without it or when `what` does not end within `limit` bytes of the read position.
  std::size_t find(std::string_view what, std::size_t limit) {
    std::size_t from = pos_;
    while (true) {
      const std::string_view window = std::string_view(data_).substr(0, pos_ + limit);
      const std::size_t at = window.find(what, from);
      if (at != npos) return at - pos_;
      if (data_.size() - pos_ >= limit) return npos;
      if (data_.size() >= what.size()) from = std::max(pos_, data_.size() - what.size() + 1);
      if (!more()) return npos;
    }
  }
  // Makes `count` bytes available from the read position, as far as the source allows.
  std::size_t available(std::uint64_t count) {
    while (data_.size() - pos_ < count && more()) {
    }
    return static_cast<std::size_t>(std::min<std::uint64_t>(count, data_.size() - pos_));
  }
  std::string_view take(std::size_t count) {
    std::string_view out = std::string_view(data_).substr(pos_, count);
    pos_ += out.size();
    return out;
  }
  // Appends up to `count` bytes to `out`, reading as needed; gives how many were appended. The
  // bytes already used are dropped as it goes, so a long body is not held twice.
  std::uint64_t move_to(std::string& out, std::uint64_t count) {
    std::uint64_t moved = 0;
    while (moved < count) {
      if (pos_ == data_.size()) {
        data_.clear();
        pos_ = 0;
        if (!more()) break;
      }
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(count - moved, data_.size() - pos_));
      out.append(take(n));
      moved += n;
    }
    return moved;
  }
  // Everything from the read position as one string, without copying the buffer.
  std::string release() {
    data_.erase(0, pos_);
    pos_ = 0;
    return std::move(data_);
  }
  [[nodiscard]] std::size_t buffered() const { return data_.size() - pos_; }
  // Room for `count` more bytes from the read position, so that a body of a declared length is
  // received into one buffer without regrowing it.
  void reserve(std::size_t count) { data_.reserve(pos_ + count); }

 private:
  enum class ending { none, closed, failed };
  const byte_source& source_;
  std::string data_;
  std::size_t pos_ = 0;
  ending end_ = ending::none;
};

// Chunks: a hexadecimal size line (extensions after ';' ignored), the data, CR LF; size 0 ends
// the body. Trailer lines after the last chunk are not waited for. True when the last chunk came.
bool read_chunked(input& in, std::string& body) {
  while (true) {
    const std::size_t line_end = in.find("\r\n", max_chunk_line_bytes);
    if (line_end == npos) return false;
    std::string_view line = in.take(line_end + 2);
    line.remove_suffix(2);
    const std::string_view digits = trim_blanks(line.substr(0, line.find(';')));
    std::uint64_t size = 0;
    auto [end_ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
    if (digits.empty() || digits.size() > 15 || ec != std::errc() ||
        end_ptr != digits.data() + digits.size())
      return false;
    if (size == 0) return true;
    if (size > max_body_bytes - body.size()) return false;
    if (in.move_to(body, size) < size) return false;
    if (in.available(2) < 2 || in.take(2) != "\r\n") return false;
  }
}

}  // namespace

http_answer read_http_answer(const byte_source& source) {
  http_answer answer;
  input in(source);
  std::optional<http_head> head;
  int interim_answers = 0;
  do {
    const std::size_t head_end = in.find("\r\n\r\n", max_head_bytes);
    if (head_end == npos) {
      answer.head = std::string(in.take(std::min(in.buffered(), max_head_bytes)));
      return answer;
    }
    answer.head = std::string(in.take(head_end + 4));
    head = read_http_head(answer.head);
    if (!head) return answer;
  } while (head->interim() && ++interim_answers <= max_interim_answers);
  if (head->interim()) return answer;
  const http_head& f = *head;

  if (f.without_body()) {
    answer.complete = true;
  } else if (f.chunked) {
    answer.complete = read_chunked(in, answer.body);
  } else if (f.length) {
    if (*f.length > max_body_bytes) return answer;
    const std::size_t length = static_cast<std::size_t>(*f.length);
    in.reserve(length);
    answer.complete = in.available(length) == length;
    answer.body = in.release();
    answer.body.resize(std::min(answer.body.size(), length));
  } else {
    // No framing: the body ends when the server closes the connection.
    while (in.buffered() <= max_body_bytes && in.more()) {
    }
    answer.complete = in.closed() && in.buffered() <= max_body_bytes;
    answer.body = in.release();
    if (answer.body.size() > max_body_bytes) answer.body.resize(max_body_bytes);
  }
  return answer;
}
