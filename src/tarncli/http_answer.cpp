#include "tarncli/http_answer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/ascii.h"

namespace {

constexpr auto npos = std::string_view::npos;

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool ends_with_chunked(std::string_view codings) {
  // The last transfer coding decides; "gzip, chunked" is chunked too.
  const std::size_t comma = codings.rfind(',');
  std::string_view last = trim(comma == npos ? codings : codings.substr(comma + 1));
  return ascii_iequals(last, "chunked");
}

// The bytes read so far and the position up to which they are used.
class input {
 public:
  explicit input(const byte_source& source) : source_(source) {}

  // Reads once more; false when the source has ended.
  bool more() {
    if (ended_) return false;
    std::array<char, 16384> chunk{};
    const std::size_t n = source_(chunk.data(), chunk.size());
    if (n == 0) {
      ended_ = true;
      return false;
    }
    data_.append(chunk.data(), n);
    return true;
  }
  // The offset of `what` from the read position, reading more as needed; npos when the source
  // ends without it.
  std::size_t find(std::string_view what) {
    std::size_t from = pos_;
    while (true) {
      const std::size_t at = std::string_view(data_).find(what, from);
      if (at != npos) return at - pos_;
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
  std::string_view rest() {
    while (more()) {
    }
    return take(data_.size() - pos_);
  }

 private:
  const byte_source& source_;
  std::string data_;
  std::size_t pos_ = 0;
  bool ended_ = false;
};

struct framing {
  bool chunked = false;
  std::optional<std::uint64_t> length;
  bool no_body = false;
  bool interim = false;  // a 1xx answer; the real one follows
};

framing read_framing(std::string_view head) {
  framing f;
  const std::size_t status_end = head.find("\r\n");
  const std::string_view status = head.substr(0, status_end);
  // "HTTP/1.1 200 OK": the code stands after the first blank.
  const std::size_t blank = status.find(' ');
  if (blank != npos && status.size() >= blank + 4) {
    const std::string_view code = status.substr(blank + 1, 3);
    f.interim = code.front() == '1';
    f.no_body = code == "204" || code == "304";
  }
  std::size_t at = status_end == npos ? head.size() : status_end + 2;
  while (at < head.size()) {
    const std::size_t end = head.find("\r\n", at);
    const std::string_view line = head.substr(at, end == npos ? npos : end - at);
    at = end == npos ? head.size() : end + 2;
    const std::size_t colon = line.find(':');
    if (colon == npos) continue;
    const std::string_view name = trim(line.substr(0, colon));
    const std::string_view value = trim(line.substr(colon + 1));
    if (ascii_iequals(name, "transfer-encoding") && ends_with_chunked(value)) {
      f.chunked = true;
    } else if (ascii_iequals(name, "content-length") && !f.length) {
      std::uint64_t n = 0;
      auto [end_ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      if (ec == std::errc() && end_ptr == value.data() + value.size() && !value.empty())
        f.length = n;
    }
  }
  return f;
}

// Chunks: a hexadecimal size line (extensions after ';' ignored), the data, CR LF; size 0 ends
// the body. Trailer lines after the last chunk are not waited for.
void read_chunked(input& in, std::string& body) {
  while (true) {
    const std::size_t line_end = in.find("\r\n");
    if (line_end == npos) return;
    std::string_view line = in.take(line_end + 2);
    line.remove_suffix(2);
    const std::size_t semicolon = line.find(';');
    const std::string_view digits = trim(line.substr(0, semicolon));
    std::uint64_t size = 0;
    auto [end_ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
    if (digits.empty() || digits.size() > 15 || ec != std::errc() ||
        end_ptr != digits.data() + digits.size())
      return;
    if (size == 0) return;
    const std::size_t got = in.available(size);
    body.append(in.take(got));
    if (got < size) return;
    if (in.available(2) < 2 || in.take(2) != "\r\n") return;
  }
}

}  // namespace

http_answer read_http_answer(const byte_source& source) {
  http_answer answer;
  input in(source);
  framing f;
  do {
    const std::size_t head_end = in.find("\r\n\r\n");
    if (head_end == npos) {
      answer.head = std::string(in.rest());
      return answer;
    }
    answer.head = std::string(in.take(head_end + 4));
    f = read_framing(answer.head);
  } while (f.interim);

  if (f.no_body) return answer;
  if (f.chunked) {
    read_chunked(in, answer.body);
  } else if (f.length) {
    answer.body = std::string(in.take(in.available(*f.length)));
  } else {
    answer.body = std::string(in.rest());
  }
  return answer;
}
