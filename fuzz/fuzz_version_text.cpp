// Version files from the download server: the first line is read as a version and, when it
// reads, compared with the tool's own.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tarncli/update/version_numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string_view line = first_line(text);
  if (line.size() > text.size()) __builtin_trap();
  const auto numbers = read_version_numbers(line);
  if (numbers) {
    // A version is never newer than itself.
    if (is_newer_version(*numbers, *numbers)) __builtin_trap();
    (void)is_newer_version(*numbers, version_numbers{0, 6, 3, 0});
  }
  (void)is_safe_version_name(line);
  return 0;
}
