#include "tarncli/net/http_head.h"

#include <algorithm>
#include <charconv>

#include "common/ascii.h"
#include "common/text.h"

std::optional<http_head> read_http_head(std::string_view head) {
  constexpr auto npos = std::string_view::npos;
  http_head h;
  const std::size_t status_end = head.find("\r\n");
  const std::string_view status = head.substr(0, status_end);
  // "HTTP/1.1 200 OK"
  if (!status.starts_with("HTTP/1.") || status.size() < 12 || status[8] != ' ') return std::nullopt;
  const std::string_view code = status.substr(9, 3);
  if (std::from_chars(code.data(), code.data() + 3, h.status).ptr != code.data() + 3)
    return std::nullopt;
  h.keep_alive = status.starts_with("HTTP/1.1 ");
  std::size_t at = status_end == npos ? head.size() : status_end + 2;
  bool transfer_coding_seen = false;
  while (at < head.size()) {
    const std::size_t end = head.find("\r\n", at);
    const std::string_view line = head.substr(at, end == npos ? npos : end - at);
    at = end == npos ? head.size() : end + 2;
    if (line.empty()) continue;
    // A line that starts with a blank would continue the line before it (obsolete folding): a
    // reader that takes it for a header of its own sees other headers than one that folds it, so
    // the head is refused.
    if (line.front() == ' ' || line.front() == '\t') return std::nullopt;
    const std::size_t colon = line.find(':');
    if (colon == npos) continue;
    const std::string_view name = line.substr(0, colon);
    // No blank may stand between a header's name and its colon ("Content-Length : 5"): readers
    // disagree on whether it still names the header.
    if (name.empty() || name.back() == ' ' || name.back() == '\t') return std::nullopt;
    const std::string_view value = trim_blanks(line.substr(colon + 1));
    if (ascii_iequals(name, "transfer-encoding")) {
      // Only the chunked coding alone is understood. Another coding ("gzip", "chunked, gzip",
      // "gzip, chunked") would hand on a body this client cannot read, or leave its end unknown.
      if (transfer_coding_seen || !ascii_iequals(value, "chunked")) return std::nullopt;
      transfer_coding_seen = true;
      h.chunked = true;
    } else if (ascii_iequals(name, "content-length")) {
      std::uint64_t n = 0;
      const auto [end_ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      if (value.empty() || ec != std::errc() || end_ptr != value.data() + value.size())
        return std::nullopt;
      // Two lengths that disagree leave the body's end unknown: the answer cannot be trusted.
      if (h.length && *h.length != n) return std::nullopt;
      h.length = n;
    } else if (ascii_iequals(name, "location")) {
      h.location = std::string(value);
    } else if (ascii_iequals(name, "connection")) {
      // A list of options; "close" among them ends the connection after this answer.
      for (std::size_t from = 0; from <= value.size();) {
        const std::size_t comma = std::min(value.find(',', from), value.size());
        if (ascii_iequals(trim_blanks(value.substr(from, comma - from)), "close"))
          h.keep_alive = false;
        from = comma + 1;
      }
    }
  }
  return h;
}
