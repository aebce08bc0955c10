#pragma once
// Reading and comparing client versions such as "0.6.3_20121026": decimal numbers separated by
// full stops, an underscore, and a date that takes no part in the comparison.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The four leading numbers of a version; missing ones are 0.
using version_numbers = std::array<std::uint32_t, 4>;

// The first line of a downloaded text, without its line end (LF or CR LF).
[[nodiscard]] std::string_view first_line(std::string_view text);

// Reads the numbers before the first underscore, one per full-stop separated component. A text
// without any underscore reads as 0.0.0.0. Gives nothing for a text that cannot stand for a
// version: empty, a component that is not a plain decimal number (empty, signed, blank, too
// large), or more than four numbers. Callers treat such a version file as one that could not be
// fetched.
[[nodiscard]] std::optional<version_numbers> read_version_numbers(std::string_view text);

// The numbers of the running tool's own version.
[[nodiscard]] version_numbers current_version_numbers();

// True when `latest` is newer than `current`: at the first position where they differ the number
// of `latest` is greater.
[[nodiscard]] bool is_newer_version(const version_numbers& latest, const version_numbers& current);

// True when a published version text may name a setup program: only letters, digits, full stops,
// underscores and hyphens, not starting with a full stop. Anything else could reach outside the
// download folder or change the download address.
[[nodiscard]] bool is_safe_version_name(std::string_view version);
