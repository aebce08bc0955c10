#include "tarncli/xmlrpc/codepage.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

// Code points of the bytes 0x80 to 0x9F; the rest of 0xA0 to 0xFF equals Latin-1.
constexpr std::array<std::uint16_t, 32> high_controls{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

void append_cp1252_as_utf8(std::string& out, unsigned char byte) {
  if (byte < 0x80) {
    out += static_cast<char>(byte);
    return;
  }
  const std::uint32_t cp = byte < 0xA0 ? high_controls[byte - 0x80] : byte;
  if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void append_cp1252_text_as_utf8(std::string& out, std::string_view text) {
  // Answers are mostly ASCII: runs of bytes below 128 are copied as they are, in one piece, and
  // looked through eight bytes at a time.
  constexpr std::uint64_t high_bits = 0x8080808080808080ULL;
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t run = 0;
  std::size_t i = 0;
  while (i < size) {
    if (size - i >= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, data + i, 8);
      if ((word & high_bits) == 0) {
        i += 8;
        continue;
      }
    }
    const auto byte = static_cast<unsigned char>(data[i]);
    if (byte >= 0x80) {
      out.append(data + run, i - run);
      append_cp1252_as_utf8(out, byte);
      run = i + 1;
    }
    ++i;
  }
  out.append(data + run, size - run);
}

std::string cp1252_to_utf8(std::string_view text) {
  std::string out;
  out.reserve(utf8_room_for_cp1252(text.size()));
  append_cp1252_text_as_utf8(out, text);
  return out;
}

std::size_t utf8_room_for_cp1252(std::uint64_t length) {
  return static_cast<std::size_t>(length + length / 8);
}
