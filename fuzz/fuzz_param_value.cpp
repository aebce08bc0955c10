// Parameter strings from the command line: the first byte picks a key, the rest is the string.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tarncli/params.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr std::string_view keys[] = {"srv_id", "pass", "config_file", "", "'", "=>", "';"};
  if (size == 0) return 0;
  const std::string_view key = keys[data[0] % std::size(keys)];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string value = param_value(key, text);
  // A value is always a piece of the text.
  if (!value.empty() && text.find(value) == std::string_view::npos) __builtin_trap();
  (void)has_param(key, text);
  return 0;
}
