#include "tarncli/net/http_answer.h"

#include <sys/mman.h>

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "common/text.h"

namespace {

constexpr auto npos = std::string_view::npos;
// A chunk-size line holds a few hex digits and perhaps extensions; nothing real comes near this.
constexpr std::size_t max_chunk_line_bytes = 4096;
// Bytes asked for per read: a TLS record's worth.
constexpr std::size_t read_size = 16384;

// A big body is written into memory the system may back with huge pages: a 10 MB answer then
// costs a few page faults instead of thousands. Only the whole huge pages inside the buffer are
// marked; where the system offers none, nothing changes.
void prefer_huge_pages(std::string& body) {
  constexpr std::uintptr_t huge_page = std::uintptr_t{2} << 20;
  if (body.capacity() < 2 * huge_page) return;
  // The bounds are found as offsets from the buffer's start, so that the address handed on is
  // the buffer's own pointer moved, not one made from a number.
  char* const data = body.data();
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = ((begin + huge_page - 1) & ~(huge_page - 1)) - begin;
  const std::uintptr_t last = ((begin + body.capacity()) & ~(huge_page - 1)) - begin;
  if (last > first) ::madvise(data + first, last - first, MADV_HUGEPAGE);
}

void append_as_sent(std::string& body, std::string_view piece) { body.append(piece); }
std::size_t room_as_sent(std::uint64_t length) { return static_cast<std::size_t>(length); }

}  // namespace

const body_form body_as_sent{append_as_sent, room_as_sent};

// Reads once more, straight into the buffer after what is still unused; false when the source
// has ended (closed or failed).
bool http_answer_reader::more() {
  if (end_ != ending::none) return false;
  // What has been used is dropped, so the buffer holds one read and the unused rest only.
  data_.erase(0, pos_);
  pos_ = 0;
  const std::size_t kept = data_.size();
  data_.resize(kept + read_size);
  const std::ptrdiff_t n = source_(data_.data() + kept, read_size);
  data_.resize(kept + (n > 0 ? static_cast<std::size_t>(n) : 0));
  if (n <= 0) {
    end_ = n == 0 ? ending::closed : ending::failed;
    return false;
  }
  return true;
}

// The offset of `what` from the read position, reading more as needed; npos when the source ends
// without it or when `what` does not end within `limit` bytes of the read position. A byte is
// looked at about once, however small the pieces in which the data arrives.
std::size_t http_answer_reader::find(std::string_view what, std::size_t limit) {
  std::size_t from = 0;  // offset from the read position searched already
  while (true) {
    const std::string_view window = std::string_view(data_).substr(pos_, limit);
    const std::size_t at = window.find(what, from);
    if (at != npos) return at;
    if (buffered() >= limit) return npos;
    if (buffered() >= what.size()) from = buffered() - what.size() + 1;
    if (!more()) return npos;
  }
}

// Makes `count` bytes available from the read position, as far as the source allows.
std::size_t http_answer_reader::available(std::size_t count) {
  while (buffered() < count && more()) {
  }
  return std::min(count, buffered());
}

std::string_view http_answer_reader::take(std::size_t count) {
  const std::string_view out = std::string_view(data_).substr(pos_, count);
  pos_ += out.size();
  return out;
}

std::optional<http_head> http_answer_reader::read_head() {
  for (int interim = 0;; ++interim) {
    const std::size_t end = find("\r\n\r\n", max_head_bytes);
    if (end == npos) {
      head_text_ = std::string(take(std::min(buffered(), max_head_bytes)));
      return std::nullopt;
    }
    head_text_ = std::string(take(end + 4));
    std::optional<http_head> head = read_http_head(head_text_);
    if (!head || !head->interim()) return head;
    if (interim == max_interim_answers) return std::nullopt;
  }
}

// Gives `count` buffered bytes to the sink, within the size bound.
bool http_answer_reader::pass_on(std::size_t count, std::uint64_t max_bytes,
                                 const body_sink& sink) {
  if (count == 0) return true;
  if (count > max_bytes - received_) return false;
  received_ += count;
  return sink(take(count));
}

bool http_answer_reader::read_sized(std::uint64_t length, std::uint64_t max_bytes,
                                    const body_sink& sink) {
  while (length > 0) {
    if (buffered() == 0 && !more()) return false;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, buffered()));
    if (!pass_on(n, max_bytes, sink)) return false;
    length -= n;
  }
  return true;
}

// Chunks: a hexadecimal size line (extensions after ';' ignored), the data, CR LF; size 0 ends
// the body. Trailer lines after the last chunk are not waited for.
bool http_answer_reader::read_chunked(std::uint64_t max_bytes, const body_sink& sink) {
  while (true) {
    const std::size_t line_end = find("\r\n", max_chunk_line_bytes);
    if (line_end == npos) return false;
    std::string_view line = take(line_end + 2);
    line.remove_suffix(2);
    const std::string_view digits = trim_blanks(line.substr(0, line.find(';')));
    std::uint64_t size = 0;
    const auto [end_ptr, ec] =
        std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
    if (digits.empty() || digits.size() > 15 || ec != std::errc() ||
        end_ptr != digits.data() + digits.size())
      return false;
    if (size == 0) return true;
    if (size > max_bytes - received_) return false;
    if (!read_sized(size, max_bytes, sink)) return false;
    if (available(2) < 2 || take(2) != "\r\n") return false;
  }
}

bool http_answer_reader::read_body(const http_head& head, std::uint64_t max_bytes,
                                   const body_sink& sink) {
  if (head.without_body()) return true;
  if (head.chunked) return read_chunked(max_bytes, sink);
  if (head.length) return *head.length <= max_bytes && read_sized(*head.length, max_bytes, sink);
  // No framing: the body ends when the server closes the connection, complete only when it
  // closed it orderly.
  while (true) {
    if (!pass_on(buffered(), max_bytes, sink)) return false;
    if (!more()) return end_ == ending::closed;
  }
}

bool http_answer_reader::ended_cleanly(const http_head& head) {
  if (end_ != ending::none) return false;
  if (head.chunked) {
    // The last chunk's line has been read; the empty line that ends the body must be all that
    // is left, or the next answer would begin with what follows it.
    if (std::string_view(data_).substr(pos_) != "\r\n") return false;
    pos_ += 2;
  }
  return buffered() == 0;
}

http_answer read_http_answer(const byte_source& source, const body_form& form) {
  http_answer answer;
  http_answer_reader reader(source);
  const std::optional<http_head> head = reader.read_head();
  answer.head = reader.take_head_text();
  if (!head) return answer;
  if (head->length && *head->length <= max_body_bytes) {
    answer.body.reserve(form.room(*head->length));
    prefer_huge_pages(answer.body);
  }
  answer.complete = reader.read_body(*head, max_body_bytes, [&](std::string_view piece) {
    form.append(answer.body, piece);
    return true;
  });
  answer.reusable = answer.complete && head->keep_alive &&
                    (head->chunked || head->length || head->without_body()) &&
                    reader.ended_cleanly(*head);
  return answer;
}
