// Answers converted to JSON documents, on arbitrary bytes taken as the answer text: the
// conversion ends, and whatever the answer holds, a document it gives is one well-formed JSON
// value (RFC 8259, valid UTF-8) and an error document made from the same bytes as a message is
// one as well: no value can change the structure around it.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tarncli/run_output.h"
#include "tarncli/xmlrpc/json_answer.h"

namespace {

// A strict reader of one JSON value, enough to tell well-formed from not.
class json_check {
 public:
  explicit json_check(std::string_view text) : text_(text) {}

  bool whole_value() {
    if (!value(0)) return false;
    return at_ == text_.size();
  }

 private:
  bool value(int depth) {
    if (depth > 1000 || at_ >= text_.size()) return false;
    switch (text_[at_]) {
      case '{':
        return object(depth);
      case '[':
        return array(depth);
      case '"':
        return string();
      case 't':
        return word("true");
      case 'f':
        return word("false");
      case 'n':
        return word("null");
      default:
        return number();
    }
  }
  bool word(std::string_view w) {
    if (text_.substr(at_, w.size()) != w) return false;
    at_ += w.size();
    return true;
  }
  bool object(int depth) {
    ++at_;
    if (peek('}')) return ++at_, true;
    while (true) {
      if (!string() || !peek(':')) return false;
      ++at_;
      if (!value(depth + 1)) return false;
      if (peek('}')) return ++at_, true;
      if (!peek(',')) return false;
      ++at_;
    }
  }
  bool array(int depth) {
    ++at_;
    if (peek(']')) return ++at_, true;
    while (true) {
      if (!value(depth + 1)) return false;
      if (peek(']')) return ++at_, true;
      if (!peek(',')) return false;
      ++at_;
    }
  }
  bool digits() {
    const std::size_t from = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ > from;
  }
  bool number() {
    if (peek('-')) ++at_;
    if (peek('0')) {
      ++at_;
    } else if (!digits()) {
      return false;
    }
    if (peek('.')) {
      ++at_;
      if (!digits()) return false;
    }
    if (peek('e') || peek('E')) {
      ++at_;
      if (peek('+') || peek('-')) ++at_;
      if (!digits()) return false;
    }
    return true;
  }
  bool string() {
    if (!peek('"')) return false;
    ++at_;
    while (at_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') return ++at_, true;
      if (c < 0x20) return false;
      if (c == '\\') {
        ++at_;
        if (at_ >= text_.size()) return false;
        const char e = text_[at_];
        if (e == 'u') {
          for (int i = 1; i <= 4; ++i)
            if (at_ + i >= text_.size() ||
                !std::isxdigit(static_cast<unsigned char>(text_[at_ + i])))
              return false;
          at_ += 5;
          continue;
        }
        if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) return false;
        ++at_;
        continue;
      }
      if (c < 0x80) {
        ++at_;
        continue;
      }
      // UTF-8: a lead byte and its continuation bytes, no overlong form or surrogate.
      std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      if (c < 0xC2 || c > 0xF4 || at_ + length > text_.size()) return false;
      std::uint32_t code = c & (0x7F >> length);
      for (std::size_t i = 1; i < length; ++i) {
        const auto k = static_cast<unsigned char>(text_[at_ + i]);
        if ((k & 0xC0) != 0x80) return false;
        code = (code << 6) | (k & 0x3F);
      }
      if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
          (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
        return false;
      at_ += length;
    }
    return false;
  }
  bool peek(char c) const { return at_ < text_.size() && text_[at_] == c; }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const json_answer answer = convert_answer_to_json(text);
  if (answer.what == json_answer::kind::value && !json_check(answer.document).whole_value())
    __builtin_trap();
  if (answer.what != json_answer::kind::value && !answer.document.empty()) __builtin_trap();
  const std::string error = error_document({std::string(text), "4", std::string(text)});
  if (!json_check(error).whole_value()) __builtin_trap();
  return 0;
}
