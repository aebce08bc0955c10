#pragma once
// Base64 with the RFC 2045 alphabet: the images the API sends, the protected password of the
// settings file, the signature of a setup program.

#include <optional>
#include <string>
#include <string_view>

// `bytes` in Base64, padded, on one line.
[[nodiscard]] std::string encode_base64(std::string_view bytes);

// Decodes `text`, skipping every character outside the alphabet (line breaks, blanks, anything
// else); the first "=" ends the data. Bits left over that do not fill a byte are dropped. This is
// the form the API wraps images in.
[[nodiscard]] std::string decode_base64(std::string_view text);

// Decodes text written exactly as encode_base64 writes it: whole groups of four characters of the
// alphabet, padding only at the end. Nothing for any other text.
[[nodiscard]] std::optional<std::string> decode_base64_strict(std::string_view text);
