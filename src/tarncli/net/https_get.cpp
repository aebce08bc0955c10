#include "tarncli/net/https_get.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <memory>

#include "common/apitypes.h"
#include "common/ascii.h"
#include "common/text.h"
#include "tarncli/net/http_head.h"
#include "tarncli/net/tls_exchange.h"

namespace {

using clock_type = std::chrono::steady_clock;
constexpr auto npos = std::string_view::npos;

constexpr int max_redirects = 5;
constexpr std::size_t max_head_size = 64 * 1024;
constexpr std::size_t max_chunk_line = 1024;
constexpr int max_interim_answers = 5;

bool is_url_char(char c) {
  // Printable ASCII without blank: anything else could change the request line or a header.
  return c > 0x20 && c < 0x7f;
}

// Names, IPv4 and bracketed IPv6 addresses and a port; no user information ("name@host").
bool is_host_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == ':' || c == '[' || c == ']' || c == '_';
}

// "//host/path?query#fragment" after the scheme: the authority and the rest.
std::optional<https_url> split_authority(std::string_view rest) {
  if (!rest.starts_with("//")) return std::nullopt;
  rest.remove_prefix(2);
  const std::size_t end = rest.find_first_of("/?#");
  const std::string_view host = rest.substr(0, end);
  std::string_view target = end == npos ? std::string_view() : rest.substr(end);
  if (host.empty() || !std::all_of(host.begin(), host.end(), is_host_char)) return std::nullopt;
  target = target.substr(0, target.find('#'));
  if (!std::all_of(target.begin(), target.end(), is_url_char)) return std::nullopt;
  https_url url{std::string(host), std::string(target)};
  if (url.target.empty() || url.target.front() == '?') url.target.insert(0, "/");
  return url;
}

// One answer of a download: reads under the bounds of the whole download.
class transfer {
 public:
  transfer(const download_source& source, const download_limits& limits)
      : source_(source), limits_(limits), window_start_(clock_type::now()) {}

  // The head of the final (non-1xx) answer, with its empty line; nothing on failure.
  std::optional<std::string> head() {
    for (int interim = 0; interim <= max_interim_answers; ++interim) {
      const std::size_t end = find("\r\n\r\n", max_head_size);
      if (end == npos) return std::nullopt;
      std::string text = data_.substr(pos_, end + 4 - pos_);
      pos_ = end + 4;
      if (text.size() > max_head_size) return std::nullopt;
      if (!(text.starts_with("HTTP/1.1 1") || text.starts_with("HTTP/1.0 1"))) return text;
    }
    return std::nullopt;
  }

  // The body by its framing, piece by piece to `sink`.
  bool body(const http_head& h, const body_sink& sink) {
    if (h.status == 204 || h.status == 304) return true;
    if (h.chunked) return chunked_body(sink);
    if (h.length) return sized_body(*h.length, sink);
    // Ended by the close of the connection: complete only when the server closed it orderly.
    while (true) {
      if (!pass_on(data_.size() - pos_, sink)) return false;
      if (!more()) return ended_orderly_;
    }
  }

 private:
  bool sized_body(std::uint64_t length, const body_sink& sink) {
    if (length > limits_.max_bytes) return false;
    while (length > 0) {
      if (pos_ == data_.size() && !more()) return false;
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(length, data_.size() - pos_));
      if (!pass_on(n, sink)) return false;
      length -= n;
    }
    return true;
  }

  // Chunks: a hexadecimal size line (extensions after ';' ignored), the data, CR LF; size 0 ends
  // the body. Trailer lines after the last chunk are not waited for.
  bool chunked_body(const body_sink& sink) {
    while (true) {
      const std::size_t end = find("\r\n", max_chunk_line);
      if (end == npos) return false;
      const std::string_view line = trim_blanks(std::string_view(data_).substr(pos_, end - pos_));
      const std::string_view digits = trim_blanks(line.substr(0, line.find(';')));
      std::uint64_t size = 0;
      const auto [end_ptr, ec] =
          std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
      if (digits.empty() || digits.size() > 15 || ec != std::errc() ||
          end_ptr != digits.data() + digits.size())
        return false;
      pos_ = end + 2;
      if (size == 0) return true;
      if (size > limits_.max_bytes - received_) return false;
      if (!sized_body(size, sink)) return false;
      while (data_.size() - pos_ < 2)
        if (!more()) return false;
      if (std::string_view(data_).substr(pos_, 2) != "\r\n") return false;
      pos_ += 2;
    }
  }

  // The position of `what` in the buffer, reading more as needed; npos when more than `limit`
  // bytes come before it or the stream ends. A byte is looked at about once, however small the
  // pieces in which the data arrives.
  std::size_t find(std::string_view what, std::size_t limit) {
    std::size_t from = 0;  // offset from the read position searched already
    while (true) {
      const std::size_t at = std::string_view(data_).find(what, pos_ + from);
      if (at != npos) return at;
      const std::size_t unread = data_.size() - pos_;
      if (unread > limit) return npos;
      from = unread >= what.size() ? unread - what.size() + 1 : 0;
      if (!more()) return npos;
    }
  }

  // Gives `n` buffered bytes to the sink, within the size bound.
  bool pass_on(std::size_t n, const body_sink& sink) {
    if (n == 0) return true;
    received_ += n;
    if (received_ > limits_.max_bytes) return false;
    const bool taken = sink(std::string_view(data_).substr(pos_, n));
    pos_ += n;
    return taken;
  }

  // Reads once more within the progress bound; false when nothing came.
  bool more() {
    // What has been used is dropped, so the buffer holds one piece and the unread rest only.
    data_.erase(0, pos_);
    pos_ = 0;
    const auto now = clock_type::now();
    if (now - window_start_ >= limits_.progress_window) {
      if (window_bytes_ < limits_.min_bytes_per_window) return false;
      window_start_ = now;
      window_bytes_ = 0;
    }
    char piece[16384];
    const std::ptrdiff_t n = source_(piece, sizeof piece);
    if (n <= 0) {
      ended_orderly_ = n == 0;
      return false;
    }
    data_.append(piece, static_cast<std::size_t>(n));
    window_bytes_ += static_cast<std::uint64_t>(n);
    return true;
  }

  const download_source& source_;
  const download_limits& limits_;
  clock_type::time_point window_start_;
  bool ended_orderly_ = false;
  std::uint64_t window_bytes_ = 0;
  std::uint64_t received_ = 0;
  std::string data_;
  std::size_t pos_ = 0;
};

std::string request_for(const https_url& url) {
  static const std::string user_agent =
      std::string(apitypes::client_name) + "/" + std::string(apitypes::client_version);
  return "GET " + url.target + " HTTP/1.1\r\nHost: " + url.host + "\r\nUser-Agent: " + user_agent +
         "\r\nAccept: */*\r\nConnection: close\r\n\r\n";
}

bool is_redirect(int status) {
  return status == 301 || status == 302 || status == 307 || status == 308;
}

}  // namespace

std::optional<https_url> parse_https_url(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == npos || !ascii_iequals(url.substr(0, colon), "https")) return std::nullopt;
  return split_authority(url.substr(colon + 1));
}

std::optional<https_url> follow_location(const https_url& from, std::string_view location) {
  if (location.empty()) return std::nullopt;
  if (location.starts_with("//")) return parse_https_url("https:" + std::string(location));
  const std::size_t scheme_end = location.find_first_of(":/?#");
  if (scheme_end != npos && location[scheme_end] == ':') return parse_https_url(location);
  // A path: absolute, or relative to the folder of the address that answered.
  std::string path(location);
  if (!path.starts_with('/')) {
    const std::string_view base = std::string_view(from.target).substr(0, from.target.find('?'));
    path.insert(0, base.substr(0, base.rfind('/') + 1));
  }
  return parse_https_url("https://" + from.host + path);
}

download_answer read_download_answer(const download_source& source, const download_limits& limits,
                                     const body_sink& sink) {
  transfer t(source, limits);
  const std::optional<std::string> head_text = t.head();
  if (!head_text) return {};
  const std::optional<http_head> head = read_http_head(*head_text);
  if (!head) return {};
  download_answer answer{head->status, {}, false};
  if (is_redirect(head->status)) {
    answer.location = head->location;
  } else if (head->status >= 200 && head->status <= 299) {
    answer.complete = t.body(*head, sink);
  }
  return answer;
}

bool https_get(const std::string& url, const download_limits& limits, const body_sink& sink) {
  std::optional<https_url> target = parse_https_url(url);
  // One time bound for the whole download, redirects included; no single wait for the peer
  // lasts longer than a progress window.
  const exchange_deadline deadline(limits.total);
  const auto wait_ms = static_cast<int>(std::chrono::milliseconds(limits.progress_window).count());
  for (int hop = 0; target && hop <= max_redirects; ++hop) {
    std::unique_ptr<tls_connection> connection =
        tls_connection::open(target->host, deadline, wait_ms);
    if (!connection || !connection->write_all(request_for(*target))) return false;
    const download_answer answer = read_download_answer(
        [&connection](char* buffer, std::size_t size) {
          return connection->read_some(buffer, size);
        },
        limits, sink);
    connection->finish();
    if (!is_redirect(answer.status)) return answer.complete;
    target = follow_location(*target, answer.location);
  }
  return false;
}

std::optional<std::string> https_get_text(const std::string& url) {
  std::string body;
  const bool arrived = https_get(url, text_download_limits, [&body](std::string_view piece) {
    body.append(piece);
    return true;
  });
  if (!arrived) return std::nullopt;
  return body;
}

bool https_get_to_file(const std::string& url, int fd) {
  return https_get(url, setup_download_limits, [fd](std::string_view piece) {
    while (!piece.empty()) {
      const ssize_t w = ::write(fd, piece.data(), piece.size());
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      piece.remove_prefix(static_cast<std::size_t>(w));
    }
    return true;
  });
}
