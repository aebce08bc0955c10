// The framing of HTTP answers (head, Content-Length, chunked coding, interim answers) on arbitrary
// bytes, handed over in pieces whose sizes the input chooses; the source ends by a close or by a
// failure, as the input's first byte says. Whatever arrives, the answer stays within its bounds.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tarncli/net/http_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool ends_in_failure = (data[0] & 1) != 0;
  const std::size_t piece = 1 + data[1];
  std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const http_answer answer =
      read_http_answer([&](char* buffer, std::size_t room) -> std::ptrdiff_t {
        if (rest.empty()) return ends_in_failure ? -1 : 0;
        const std::size_t n = std::min({room, piece, rest.size()});
        rest.copy(buffer, n);
        rest.remove_prefix(n);
        return static_cast<std::ptrdiff_t>(n);
      });
  if (answer.head.size() > max_head_bytes || answer.body.size() > max_body_bytes) std::abort();
  return 0;
}
