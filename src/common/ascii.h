#pragma once
// Text helpers for protocol and file names that are ASCII by definition (INI sections and keys,
// HTTP header names): comparison ignores the case of A-Z only, whatever the locale.

#include <cstddef>
#include <string_view>

[[nodiscard]] inline bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto lower = [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}
