/*
 * Turns bytes into padded Base64 and back. Encoding packs up to three bytes into a 24-bit number
 * and cuts it into four 6-bit indexes; decoding shifts 6-bit values into an accumulator and takes
 * a byte out once eight bits are waiting. The strict decoder checks the form of the text first and
 * then runs the lenient one, so both share one decoding loop.
 */
#include "common/base64.h"

#include <cstdint>

namespace {

constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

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

std::string encode_base64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // The last group may hold one or two bytes; the missing ones count as zero bits. "Ma" gives v
    // = 0x4D6100, the indexes 19, 22 and 4, and so "TWE=".
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t v = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (n > 1) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (n > 2) v |= static_cast<unsigned char>(bytes[i + 2]);
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += n > 1 ? alphabet[(v >> 6) & 63] : '=';
    out += n > 2 ? alphabet[v & 63] : '=';
  }
  return out;
}

std::string decode_base64(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  unsigned int bits = 0;
  int bit_count = 0;
  for (char c : text) {
    if (c == '=') break;
    int value = sextet(c);
    if (value < 0) continue;
    // At most 6 bits wait between characters, so 12 matter here; the mask sheds only bits already
    // written out.
    bits = ((bits << 6) | static_cast<unsigned int>(value)) & 0xFFFFFFu;
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      bytes.push_back(static_cast<char>((bits >> bit_count) & 0xFFu));
    }
  }
  return bytes;
}

std::optional<std::string> decode_base64_strict(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  const std::size_t data_end = text.find('=');
  if (data_end != std::string_view::npos) {
    // Padding: one or two signs, only at the end.
    if (text.size() - data_end > 2 ||
        text.find_first_not_of('=', data_end) != std::string_view::npos)
      return std::nullopt;
  }
  // Without a padding sign data_end is npos and substr takes the whole text. Empty text passes and
  // gives an empty string, not nullopt.
  for (char c : text.substr(0, data_end))
    if (sextet(c) < 0) return std::nullopt;
  // The padded form leaves no bits over; the decoder drops the zero bits the padding stands for.
  return decode_base64(text);
}
