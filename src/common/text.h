#pragma once
// Small text helpers shared by both programs.

#include <string>
#include <string_view>

// `s` without the blanks and tabs at either end.
[[nodiscard]] inline std::string_view trim_blanks(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// `s` without blanks, tabs and line ends at either end.
[[nodiscard]] inline std::string_view trim_space(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Overwrites the bytes of `s` (a password, a key, a request that carries them) in a way the
// compiler does not optimise away, then empties it.
void wipe(std::string& s);
// As wipe, for any buffer of bytes.
void wipe_bytes(void* data, std::size_t size);
