#include "tarncli/net/http_get.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>

#include "common/apitypes.h"
#include "common/endpoints.h"

namespace {

// A version file or signature larger than this is not one of ours.
constexpr std::size_t max_text_size = 64 * 1024;

constexpr long connect_timeout_s = 10;
// The version file is fetched before every API command: keep the worst case short.
constexpr long text_timeout_s = 15;
// A setup program may be large and the line slow, so no fixed total time: the download only
// stops when it stalls (under 1 KiB/s for 30 s) or after a generous upper bound.
constexpr long file_timeout_s = 900;
constexpr long stall_speed_bytes = 1024;
constexpr long stall_time_s = 30;

struct curl_easy_deleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using curl_easy_ptr = std::unique_ptr<CURL, curl_easy_deleter>;

// One easy handle per run: the download of a setup, its signature and the version file reuse
// the connection and the TLS set-up when they go to the same server.
CURL* shared_handle() {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  static curl_easy_ptr handle(initialised ? curl_easy_init() : nullptr);
  return handle.get();
}

bool set_common_options(CURL* curl, const std::string& url, long total_timeout_s) {
  curl_easy_reset(curl);
  static const std::string user_agent =
      std::string(apitypes::client_name) + "/" + std::string(apitypes::client_version);
  const std::string& ca_file = endpoints().ca_file;
  bool ok = true;
  auto set = [&ok](CURLcode rc) { ok = ok && rc == CURLE_OK; };
  set(curl_easy_setopt(curl, CURLOPT_URL, url.c_str()));
  set(curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https"));
  set(curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https"));
  set(curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L));
  set(curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L));
  set(curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L));
  set(curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L));
  // Trusted roots are looked up in the hashed system folder when needed instead of parsing the
  // whole bundle on every run; the extra roots of ca_file are added to them.
  set(curl_easy_setopt(curl, CURLOPT_CAPATH, "/etc/ssl/certs"));
  set(curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file.empty() ? nullptr : ca_file.c_str()));
  set(curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connect_timeout_s));
  set(curl_easy_setopt(curl, CURLOPT_TIMEOUT, total_timeout_s));
  set(curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(curl, CURLOPT_USERAGENT, user_agent.c_str()));
  return ok;
}

// Runs the prepared transfer; true when it completed with a 2xx status.
bool perform(CURL* curl) {
  if (curl_easy_perform(curl) != CURLE_OK) return false;
  long status = 0;
  if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return false;
  return status >= 200 && status <= 299;
}

size_t append_text(char* data, size_t size, size_t count, void* target) {
  auto* body = static_cast<std::string*>(target);
  const size_t n = size * count;
  if (body->size() + n > max_text_size) return 0;  // aborts the transfer
  body->append(data, n);
  return n;
}

size_t write_fd(char* data, size_t size, size_t count, void* target) {
  const int fd = *static_cast<int*>(target);
  const size_t n = size * count;
  size_t done = 0;
  while (done < n) {
    ssize_t w = ::write(fd, data + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return 0;  // aborts the transfer
    done += static_cast<size_t>(w);
  }
  return n;
}

}  // namespace

std::optional<std::string> http_get_text(const std::string& url) {
  CURL* curl = shared_handle();
  if (!curl || !set_common_options(curl, url, text_timeout_s)) return std::nullopt;
  std::string body;
  if (curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_text) != CURLE_OK ||
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body) != CURLE_OK || !perform(curl))
    return std::nullopt;
  return body;
}

bool http_get_to_file(const std::string& url, int fd) {
  CURL* curl = shared_handle();
  if (!curl || !set_common_options(curl, url, file_timeout_s)) return false;
  return curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, stall_speed_bytes) == CURLE_OK &&
         curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stall_time_s) == CURLE_OK &&
         curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_fd) == CURLE_OK &&
         curl_easy_setopt(curl, CURLOPT_WRITEDATA, &fd) == CURLE_OK && perform(curl);
}
