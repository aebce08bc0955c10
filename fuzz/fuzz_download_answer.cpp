// Answers of the download server: head, interim answers, Content-Length, chunked coding or a
// body up to the end of the stream, read in pieces under small bounds. Whatever arrives, the
// body handed on never passes the size bound.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "tarncli/net/https_get.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte chooses the size of the pieces the data arrives in and how the stream ends.
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  const bool orderly = (data[0] & 0x80) != 0;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const download_source source = [&rest, piece, orderly](char* buffer, std::size_t room) {
    if (rest.empty()) return orderly ? std::ptrdiff_t{0} : std::ptrdiff_t{-1};
    const std::size_t n = std::min({room, piece, rest.size()});
    std::memcpy(buffer, rest.data(), n);
    rest.remove_prefix(n);
    return static_cast<std::ptrdiff_t>(n);
  };
  const download_limits limits{4096, std::chrono::seconds(10), std::chrono::seconds(10), 0};
  std::size_t received = 0;
  const download_answer answer =
      read_download_answer(source, limits, [&received](std::string_view body_piece) {
        received += body_piece.size();
        return true;
      });
  if (received > limits.max_bytes) __builtin_trap();
  if (answer.complete && (answer.status < 200 || answer.status > 299)) __builtin_trap();
  return 0;
}
