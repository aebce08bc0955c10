#pragma once
// Answers arrive in Windows-1252; everything the tool prints is UTF-8.

#include <string>
#include <string_view>

// Appends the Windows-1252 character of `byte` to `out`, written in UTF-8. Bytes below 128 stay
// as they are; the five bytes the code page leaves unassigned map to the C1 controls of the same
// number, as the Windows conversion does.
void append_cp1252_as_utf8(std::string& out, unsigned char byte);

// Converts a whole Windows-1252 text to UTF-8.
[[nodiscard]] std::string cp1252_to_utf8(std::string_view text);
