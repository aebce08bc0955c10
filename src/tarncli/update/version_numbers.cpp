#include "tarncli/update/version_numbers.h"

#include <charconv>
#include <system_error>

#include "common/apitypes.h"

std::string_view first_line(std::string_view text) {
  std::string_view line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

namespace {

// A plain decimal number: one or more digits, nothing else, within the range of the type.
std::optional<std::uint32_t> decimal_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<version_numbers> read_version_numbers(std::string_view text) {
  if (text.empty()) return std::nullopt;
  version_numbers numbers{};
  const std::size_t underscore = text.find('_');
  // Without an underscore nothing is read and the version counts as 0.0.0.0, never newer.
  if (underscore == std::string_view::npos) return numbers;
  std::string_view rest = text.substr(0, underscore);
  std::size_t index = 0;
  for (;;) {
    const std::size_t stop = rest.find('.');
    if (index == numbers.size()) return std::nullopt;
    std::optional<std::uint32_t> n = decimal_number(rest.substr(0, stop));
    if (!n) return std::nullopt;
    numbers[index++] = *n;
    if (stop == std::string_view::npos) break;
    rest.remove_prefix(stop + 1);
  }
  return numbers;
}

version_numbers current_version_numbers() {
  // The current version is a constant of the right form, so it always reads.
  return *read_version_numbers(apitypes::client_version);
}

bool is_newer_version(const version_numbers& latest, const version_numbers& current) {
  for (std::size_t i = 0; i < latest.size(); ++i)
    if (latest[i] != current[i]) return latest[i] > current[i];
  return false;
}

bool is_safe_version_name(std::string_view version) {
  if (version.empty() || version.front() == '.') return false;
  for (char c : version) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                    c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}
