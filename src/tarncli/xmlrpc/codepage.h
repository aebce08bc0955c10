#pragma once
// Answers arrive in Windows-1252; everything the tool prints is UTF-8.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Appends the Windows-1252 character of `byte` to `out`, written in UTF-8. Bytes below 128 stay
// as they are; the five bytes the code page leaves unassigned map to the C1 controls of the same
// number, as the Windows conversion does.
void append_cp1252_as_utf8(std::string& out, unsigned char byte);

// Appends a Windows-1252 text to `out`, written in UTF-8. Pieces of one text may be appended one
// after the other as they arrive: every byte is a character of its own.
void append_cp1252_text_as_utf8(std::string& out, std::string_view text);

// Converts a whole Windows-1252 text to UTF-8.
[[nodiscard]] std::string cp1252_to_utf8(std::string_view text);

// The room to reserve for the UTF-8 form of a Windows-1252 text of `length` bytes: answers are
// mostly ASCII, and a text with more than this grows its buffer once more.
[[nodiscard]] std::size_t utf8_room_for_cp1252(std::uint64_t length);
