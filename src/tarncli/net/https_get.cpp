#include "tarncli/net/https_get.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "common/apitypes.h"
#include "common/ascii.h"
#include "tarncli/net/diagnostics.h"
#include "tarncli/net/http_head.h"
#include "tarncli/net/tls_exchange.h"

namespace {

using clock_type = std::chrono::steady_clock;
constexpr auto npos = std::string_view::npos;

constexpr int max_redirects = 5;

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

std::string request_for(const https_url& url) {
  static const std::string user_agent =
      std::string(apitypes::client_name) + "/" + std::string(apitypes::client_version);
  return "GET " + url.target + " HTTP/1.1\r\nHost: " + url.host + "\r\nUser-Agent: " + user_agent +
         "\r\nAccept: */*\r\nConnection: close\r\n\r\n";
}

bool is_redirect(int status) {
  return status == 301 || status == 302 || status == 307 || status == 308;
}

// A path without its "." and ".." segments (RFC 3986, section 5.2.4): "/a/b/../c/./d" gives
// "/a/c/d"; ".." never climbs above the root.
std::string remove_dot_segments(std::string_view input) {
  std::string output;
  const auto drop_last_segment = [&output] {
    const std::size_t slash = output.rfind('/');
    output.erase(slash == npos ? 0 : slash);
  };
  while (!input.empty()) {
    if (input.starts_with("../")) {
      input.remove_prefix(3);
    } else if (input.starts_with("./") || input.starts_with("/./")) {
      // "./" goes; "/./" becomes "/".
      input.remove_prefix(2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.starts_with("/../")) {
      input.remove_prefix(3);
      drop_last_segment();
    } else if (input == "/..") {
      input = "/";
      drop_last_segment();
    } else if (input == "." || input == "..") {
      input = {};
    } else {
      const std::size_t next = input.find('/', 1);
      output += input.substr(0, next);
      input.remove_prefix(next == npos ? input.size() : next);
    }
  }
  return output;
}

}  // namespace

std::optional<https_url> parse_https_url(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == npos || !ascii_iequals(url.substr(0, colon), "https")) return std::nullopt;
  return split_authority(url.substr(colon + 1));
}

std::optional<https_url> follow_location(const https_url& from, std::string_view location) {
  if (location.empty()) return std::nullopt;
  location = location.substr(0, location.find('#'));
  const std::size_t scheme_end = location.find_first_of(":/?#");
  const bool has_scheme = scheme_end != npos && location[scheme_end] == ':';
  if (has_scheme || location.starts_with("//")) {
    std::optional<https_url> url =
        parse_https_url(has_scheme ? std::string(location) : "https:" + std::string(location));
    if (!url) return std::nullopt;
    const std::size_t query = url->target.find('?');
    url->target = remove_dot_segments(std::string_view(url->target).substr(0, query)) +
                  (query == npos ? std::string() : url->target.substr(query));
    return url;
  }
  // A reference relative to the address that answered (RFC 3986, section 5.2.2): its path
  // replaces the base's, is taken from the base's folder or, when empty, leaves the base's path
  // and, without a query of its own, the base's query too.
  const std::size_t query_at = location.find('?');
  const std::string_view path = location.substr(0, query_at);
  const std::size_t base_query_at = from.target.find('?');
  const std::string_view base_path = std::string_view(from.target).substr(0, base_query_at);
  std::string target;
  if (path.empty()) {
    target = base_path;
    if (query_at != npos)
      target += location.substr(query_at);
    else if (base_query_at != npos)
      target += std::string_view(from.target).substr(base_query_at);
  } else {
    std::string merged;
    if (!path.starts_with('/')) merged = base_path.substr(0, base_path.rfind('/') + 1);
    merged += path;
    target = remove_dot_segments(merged);
    if (query_at != npos) target += location.substr(query_at);
  }
  return parse_https_url("https://" + from.host + target);
}

download_answer read_download_answer(const download_source& source, const download_limits& limits,
                                     const body_sink& sink) {
  // The progress bound: in every window of the limits' length, enough bytes have to arrive;
  // a read after a window that fell short fails.
  clock_type::time_point window_start = clock_type::now();
  std::uint64_t window_bytes = 0;
  const byte_source progressing = [&](char* buffer, std::size_t size) -> std::ptrdiff_t {
    const auto now = clock_type::now();
    if (now - window_start >= limits.progress_window) {
      if (window_bytes < limits.min_bytes_per_window) return -1;
      window_start = now;
      window_bytes = 0;
    }
    const std::ptrdiff_t n = source(buffer, size);
    if (n > 0) window_bytes += static_cast<std::uint64_t>(n);
    return n;
  };
  http_answer_reader reader(progressing);
  const std::optional<http_head> head = reader.read_head();
  if (!head) return {};
  download_answer answer{head->status, {}, false};
  if (is_redirect(head->status)) {
    answer.location = head->location;
  } else if (head->status == 200) {
    // Only 200 carries the file itself: 206 is a part of it, 203 a changed copy, 202 and 204
    // something else altogether.
    answer.complete = reader.read_body(*head, limits.max_bytes, sink);
  }
  return answer;
}

bool https_get(const std::string& url, const download_limits& limits, const body_sink& sink) {
  std::optional<https_url> target = parse_https_url(url);
  // One time bound for the whole download, redirects included; no single wait for the peer
  // lasts longer than a progress window.
  const exchange_deadline deadline(limits.total);
  const auto wait_ms = static_cast<int>(std::chrono::milliseconds(limits.progress_window).count());
  if (!target) note_failure_cause("not an https address: " + url);
  for (int hop = 0; target && hop <= max_redirects; ++hop) {
    // The address without its query: a query could carry something that is nobody's business.
    const std::string shown =
        "https://" + target->host + target->target.substr(0, target->target.find('?'));
    trace_step("GET " + shown);
    std::unique_ptr<tls_connection> connection =
        tls_connection::open(target->host, deadline, wait_ms);
    if (!connection) return false;
    if (!connection->write_all(request_for(*target))) {
      note_failure_cause("request to " + target->host + " could not be written");
      return false;
    }
    const download_answer answer = read_download_answer(
        [&connection](char* buffer, std::size_t size) {
          return connection->read_some(buffer, size);
        },
        limits, sink);
    connection->finish();
    if (answer.status == 0)
      note_failure_cause("no readable answer from " + target->host + " for " + shown);
    else
      trace_step("HTTP " + std::to_string(answer.status) + " from " + target->host);
    if (answer.status != 0 && answer.status != 200 && !is_redirect(answer.status))
      note_failure_cause("HTTP " + std::to_string(answer.status) + " from " + target->host +
                         " for " + shown);
    else if (answer.status == 200 && !answer.complete)
      note_failure_cause("answer from " + target->host + " for " + shown +
                         " cut short or past its bounds");
    if (!is_redirect(answer.status)) return answer.complete;
    target = follow_location(*target, answer.location);
  }
  if (target) note_failure_cause("more than " + std::to_string(max_redirects) + " redirects");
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
