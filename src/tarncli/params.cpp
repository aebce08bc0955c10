#include "tarncli/params.h"

namespace {

std::string quoted(std::string_view key) {
  std::string pattern;
  pattern.reserve(key.size() + 2);
  pattern += '\'';
  pattern += key;
  pattern += '\'';
  return pattern;
}

}  // namespace

std::string param_value(std::string_view key, std::string_view text) {
  constexpr auto npos = std::string_view::npos;
  const std::size_t key_at = text.find(quoted(key));
  if (key_at == npos) return {};
  // A key without an arrow or without an opening apostrophe after it is a malformed pair: no value.
  const std::size_t arrow = text.find("=>", key_at);
  if (arrow == npos) return {};
  const std::size_t open = text.find('\'', arrow);
  if (open == npos) return {};
  const std::size_t start = open + 1;
  const std::size_t end = text.find("';", start);
  if (end == npos) return {};
  return std::string(text.substr(start, end - start));
}

bool has_param(std::string_view key, std::string_view text) {
  return text.find(quoted(key)) != std::string_view::npos;
}
