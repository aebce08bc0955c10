/*
 * Turns base64 text into bytes by gathering 6 bits per character and giving out a byte once 8 are
 * there.
 */
#include "tarncli/base64_decode.h"

namespace {

// The 6-bit value of an alphabet character, or -1 for any other character.
int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string decode_base64(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  unsigned int bits = 0;
  int bit_count = 0;
  for (char c : text) {
    if (c == '=') break;
    int value = sextet(c);
    if (value < 0) continue;
    bits = ((bits << 6) | static_cast<unsigned int>(value)) & 0xFFFFFFu;
    bit_count += 6;
    // For "TWE=", T (19) and W (22) give 12 bits: the upper 8 are 77, 'M', and 4 wait for the next
    // character.
    if (bit_count >= 8) {
      bit_count -= 8;
      bytes.push_back(static_cast<char>((bits >> bit_count) & 0xFFu));
    }
  }
  return bytes;
}
