#pragma once
// Base64 as the API sends images: the RFC 2045 alphabet, wrapped into lines.

#include <string>
#include <string_view>

// Decodes `text`, skipping every character outside the alphabet (line breaks, blanks, anything
// else); the first "=" ends the data. Bits left over that do not fill a byte are dropped.
[[nodiscard]] std::string decode_base64(std::string_view text);
