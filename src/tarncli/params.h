#pragma once
// Parameter strings and options strings: pairs written as 'key' => 'value'; (blanks around the
// arrow are allowed). A value runs from the apostrophe after the arrow up to the next apostrophe
// that is directly followed by a semicolon, so it may hold apostrophes, semicolons and arrows, but
// never that pair.

#include <string>
#include <string_view>

// The value of `key` in `text`; empty text when the key is missing or its pair is not closed.
// The first occurrence of 'key' wins, wherever it stands (also inside an earlier value).
[[nodiscard]] std::string param_value(std::string_view key, std::string_view text);

// True when 'key' (with its apostrophes) occurs in `text` at all, whatever follows it.
[[nodiscard]] bool has_param(std::string_view key, std::string_view text);
