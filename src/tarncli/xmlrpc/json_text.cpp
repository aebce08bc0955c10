/*
 * Turns decoded scalar texts into JSON tokens, appended to a string the caller owns. String text
 * is scanned once: runs that can stand as they are get copied in one piece, and only the bytes
 * between them are escaped or replaced. Numbers are checked and rewritten as characters, never
 * converted to a numeric type, so no digit is lost to rounding and no range is checked here. Both
 * number functions decide before their first append, so on false a caller can still write the same
 * text as a string.
 */
#include "tarncli/xmlrpc/json_text.h"

#include <cstddef>

#include "common/text.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t count_digits(std::string_view text, std::size_t from) {
  std::size_t n = 0;
  while (from + n < text.size() && is_digit(text[from + n])) ++n;
  return n;
}

// Appends `digits` (not empty) without leading zeros, one zero for a run of zeros only.
void append_without_leading_zeros(std::string& out, std::string_view digits) {
  std::size_t first = 0;
  while (first + 1 < digits.size() && digits[first] == '0') ++first;
  out.append(digits.substr(first));
}

// The length of the well-formed UTF-8 sequence at `at`, or 0 when none starts there (stray
// continuation bytes, overlong forms, surrogates, code points above U+10FFFF, cut sequences).
std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  // These bounds hold for the second byte only; later bytes may be anything from 80 to BF.
  // Narrowing them after E0 and F0 shuts out overlong forms, after ED the surrogates, and after F4
  // code points above U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Must come before the reads below, which would otherwise run past the end of a cut sequence.
  if (text.size() - at < length) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  return length;
}

void append_unicode_escape(std::string& out, unsigned code) {
  static constexpr char hex[] = "0123456789abcdef";
  out += "\\u";
  out += hex[(code >> 12) & 0xF];
  out += hex[(code >> 8) & 0xF];
  out += hex[(code >> 4) & 0xF];
  out += hex[code & 0xF];
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  std::size_t plain_from = 0;
  std::size_t i = 0;
  // Bytes from plain_from up to i are accepted but not yet copied. Each branch that writes
  // something else flushes them first, then moves plain_from past the bytes it replaced.
  const auto flush_plain = [&] { out.append(text.substr(plain_from, i - plain_from)); };
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      const std::size_t length = utf8_sequence_length(text, i);
      // C1 controls (U+0080 to U+009F) are written as C2 80 to C2 9F.
      const bool c1_control =
          length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
      if (length != 0 && !c1_control) {
        i += length;
        continue;
      }
      flush_plain();
      if (c1_control) {
        append_unicode_escape(out, static_cast<unsigned char>(text[i + 1]));
        i += 2;
      } else {
        out += "\\ufffd";
        // Only one byte is skipped, so scanning resumes at the very next one: E2 82 41 gives two
        // replacements and then a plain A.
        ++i;
      }
      plain_from = i;
      continue;
    }
    flush_plain();
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        append_unicode_escape(out, c);
    }
    ++i;
    plain_from = i;
  }
  flush_plain();
  out += '"';
}

bool append_json_integer(std::string& out, std::string_view text) {
  text = trim_space(text);
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  if (text.empty() || count_digits(text, 0) != text.size()) return false;
  // out may already hold other text, so the check for a negative zero below measures only what
  // this call added.
  const std::size_t before = out.size();
  if (negative) out += '-';
  append_without_leading_zeros(out, text);
  // "-0" and "-000" are the number 0.
  if (negative && out.size() - before == 2 && out.back() == '0') out.erase(before, 1);
  return true;
}

bool append_json_double(std::string& out, std::string_view text) {
  text = trim_space(text);
  std::size_t at = 0;
  const bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  const std::size_t whole_at = at;
  const std::size_t whole = count_digits(text, at);
  at += whole;
  std::size_t fraction_at = at;
  std::size_t fraction = 0;
  if (at < text.size() && text[at] == '.') {
    fraction_at = ++at;
    fraction = count_digits(text, at);
    at += fraction;
  }
  // One side of the point may be empty, but not both: "." and a lone sign are refused.
  if (whole == 0 && fraction == 0) return false;
  std::size_t exponent_at = at;
  std::size_t exponent = 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    exponent_at = ++at;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    exponent = count_digits(text, at);
    if (exponent == 0) return false;
    at += exponent;
  }
  if (at != text.size()) return false;

  // The text is known to be valid from here on. "-007.50E+3" has whole "007", fraction "50" and
  // exponent "+3", and becomes -7.50e+3.
  if (negative) out += '-';
  if (whole == 0)
    out += '0';
  else
    append_without_leading_zeros(out, text.substr(whole_at, whole));
  if (fraction != 0) {
    out += '.';
    out.append(text.substr(fraction_at, fraction));
  }
  if (exponent != 0) {
    out += 'e';
    // The slice starts at the exponent's sign, if any; JSON allows a '+' and leading zeros here,
    // so it is copied unchanged.
    out.append(text.substr(exponent_at, at - exponent_at));
  }
  return true;
}
