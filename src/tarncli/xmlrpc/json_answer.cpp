#include "tarncli/xmlrpc/json_answer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tarncli/xmlrpc/json_text.h"
#include "tarncli/xmlrpc/xml_parse.h"

// The value grammar read here (XML-RPC), with blanks and line ends allowed between the tags:
//   value  := <value>TEXT</value> | <value>typed</value> | <value/>
//   typed  := <TYPE>TEXT</TYPE> | <TYPE/> | <struct>member*</struct>
//           | <array><data>value*</data></array>
//   member := <member><name>TEXT</name>value</member>
// TEXT is everything up to the first closing tag of its element, as the text layouts read it.

namespace {

constexpr auto npos = std::string_view::npos;

// Structs and arrays nested deeper than any answer of the API are taken as a malformed document;
// this keeps the recursion within the stack whatever arrives.
constexpr int max_depth = 200;
// Up to this many members a struct's names are compared one by one; a longer struct (the list of
// a big answer) looks them up in a table.
constexpr std::size_t short_struct = 16;

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim_xml_space(std::string_view s) {
  while (!s.empty() && is_xml_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_xml_space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

bool integer_within(std::string_view text, int bits) {
  text = trim_xml_space(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.find_first_not_of("0123456789") != npos) return true;
  text.remove_prefix(std::min(text.find_first_not_of('0'), text.size()));
  if (text.size() > 19) return false;
  std::uint64_t value = 0;
  if (!text.empty()) std::from_chars(text.data(), text.data() + text.size(), value);
  const std::uint64_t largest = (std::uint64_t{1} << (bits - 1)) - 1;
  return value <= largest + (negative ? 1 : 0);
}

namespace {

// Whether a double written as a number stays finite: a decimal text so large that it overflows
// a double would be a JSON number that other programs cannot read. Text that is no decimal
// number ("inf", "nan", "1e") is left to the caller (kept as a string).
bool double_finite(std::string_view text) {
  const std::string number(trim_xml_space(text));
  if (number.empty() || number.find_first_not_of("0123456789+-.eE") != std::string::npos)
    return true;
  char* end = nullptr;
  const double value = std::strtod(number.c_str(), &end);
  return !std::isinf(value);
}

class json_converter {
 public:
  explicit json_converter(std::string_view text) : text_(text), levels_(max_depth + 1) {
    // Mostly the document is well under half the answer (tags are longer than JSON's marks).
    out_.reserve(text.size() / 2);
  }

  json_answer convert() {
    json_answer answer;
    const std::size_t open = find_response_open();
    if (open == npos) return answer;
    p_ = text_.find('>', open);
    if (p_ == npos) return answer;
    ++p_;
    if (take("<fault>")) {
      answer.what = json_answer::kind::fault;
      return answer;
    }
    if (!take("<params>") || !take("<param>") || !read_value(0) || !take("</param>") ||
        !take("</params>") || !take("</methodResponse>"))
      return answer;
    answer.what = json_answer::kind::value;
    answer.document = std::move(out_);
    return answer;
  }

 private:
  // Where a member of the struct being read stands in out_: its name in quotes from name_at to
  // value_at, ':' and its value from value_at to end. A later member of the same name moves its
  // value to the first one (later) and is dropped itself.
  struct member_span {
    std::size_t name_at;
    std::size_t value_at;
    std::size_t end;
    std::size_t later = SIZE_MAX;
    bool dropped = false;
  };
  struct level {
    std::vector<member_span> members;
    std::unordered_map<std::string, std::size_t> index;  // name as written -> first member
  };

  std::size_t find_response_open() const {
    constexpr std::string_view open = "<methodResponse";
    for (std::size_t at = text_.find(open); at != npos; at = text_.find(open, at + 1)) {
      const std::size_t next = at + open.size();
      if (next < text_.size() && (text_[next] == '>' || is_xml_space(text_[next]))) return at;
    }
    return npos;
  }

  void skip_space() {
    while (p_ < text_.size() && is_xml_space(text_[p_])) ++p_;
  }
  bool at_tag(std::string_view tag) const { return text_.substr(p_).starts_with(tag); }
  // Skips blanks, then takes `tag` when it stands there.
  bool take(std::string_view tag) {
    skip_space();
    if (!at_tag(tag)) return false;
    p_ += tag.size();
    return true;
  }
  // The text from p_ up to the first `closing` tag; p_ moves past that tag.
  bool take_text_until(std::string_view closing, std::string_view& text) {
    const std::size_t end = text_.find(closing, p_);
    if (end == npos) return false;
    text = text_.substr(p_, end - p_);
    p_ = end + closing.size();
    return true;
  }

  void append_text(std::string_view raw) {
    if (raw.find('&') == npos)
      append_json_string(out_, raw);
    else
      append_json_string(out_, decode_references(raw));
  }

  // False for a number outside what its type can hold (an int or i4 beyond 32 bits, an i8
  // beyond 64, a double that overflows): the answer cannot be taken as its type says.
  [[nodiscard]] bool append_scalar(std::string_view type, std::string_view raw) {
    if (type == "nil") {
      out_ += "null";
      return true;
    }
    const bool integer = type == "int" || type == "i4" || type == "i8";
    const bool real = type == "double";
    const bool boolean = type == "boolean";
    if (integer || real || boolean) {
      const std::string decoded = decode_references(raw);
      if (integer && !integer_within(decoded, type == "i8" ? 64 : 32)) return false;
      if (real && !double_finite(decoded)) return false;
      if (integer && append_json_integer(out_, decoded)) return true;
      if (real && append_json_double(out_, decoded)) return true;
      if (boolean) {
        const std::string_view flag = trim_xml_space(decoded);
        if (flag == "1" || flag == "true") {
          out_ += "true";
          return true;
        }
        if (flag == "0" || flag == "false") {
          out_ += "false";
          return true;
        }
      }
    }
    append_text(raw);
    return true;
  }

  // Reads one <value> element at p_ (blanks before it allowed) and appends its JSON.
  bool read_value(int depth) {
    if (take("<value/>")) {
      out_ += "\"\"";
      return true;
    }
    if (!take("<value>")) return false;
    const std::size_t content = p_;
    skip_space();
    if (p_ >= text_.size()) return false;
    if (text_[p_] != '<' || at_tag("</value>")) {
      // Untyped: the whole text up to </value>, blanks included.
      p_ = content;
      std::string_view raw;
      if (!take_text_until("</value>", raw)) return false;
      append_text(raw);
      return true;
    }
    const std::size_t type_end = text_.find('>', p_ + 1);
    if (type_end == npos) return false;
    std::string_view type = text_.substr(p_ + 1, type_end - p_ - 1);
    p_ = type_end + 1;
    const bool empty_element = type.ends_with('/');
    if (empty_element) type.remove_suffix(1);
    if (type.empty()) return false;

    if (type == "struct") {
      if (empty_element)
        out_ += "{}";
      else if (!read_struct(depth + 1))
        return false;
    } else if (type == "array") {
      if (empty_element)
        out_ += "[]";
      else if (!read_array(depth + 1))
        return false;
    } else if (empty_element) {
      if (!append_scalar(type, {})) return false;
    } else {
      std::string closing = "</";
      closing += type;
      closing += '>';
      std::string_view raw;
      if (!take_text_until(closing, raw)) return false;
      if (!append_scalar(type, raw)) return false;
    }
    return take("</value>");
  }

  // After <array>: <data> values </data> </array>.
  bool read_array(int depth) {
    if (depth > max_depth) return false;
    out_ += '[';
    if (!take("<data/>")) {
      if (!take("<data>")) return false;
      bool first = true;
      while (true) {
        skip_space();
        if (take("</data>")) break;
        if (!first) out_ += ',';
        first = false;
        if (!read_value(depth)) return false;
      }
    }
    if (!take("</array>")) return false;
    out_ += ']';
    return true;
  }

  // After <struct>: members up to </struct>.
  bool read_struct(int depth) {
    if (depth > max_depth) return false;
    level& here = levels_[static_cast<std::size_t>(depth)];
    here.members.clear();
    here.index.clear();
    out_ += '{';
    const std::size_t content_at = out_.size();
    bool repeated = false;
    while (!take("</struct>")) {
      if (!take("<member>")) return false;
      member_span span{};
      if (!here.members.empty()) out_ += ',';
      span.name_at = out_.size();
      if (!take("<name/>")) {
        std::string_view raw;
        if (!take("<name>") || !take_text_until("</name>", raw)) return false;
        append_text(raw);
      } else {
        out_ += "\"\"";
      }
      span.value_at = out_.size();
      out_ += ':';
      if (!read_value(depth)) return false;
      if (!take("</member>")) return false;
      span.end = out_.size();
      // read_value may have used deeper levels only; this one is still ours.
      const std::size_t first = first_of_name(here, span);
      if (first != SIZE_MAX) {
        here.members[first].later = here.members.size();
        span.dropped = true;
        repeated = true;
      }
      here.members.push_back(span);
    }
    if (repeated) keep_later_values(here, content_at);
    out_ += '}';
    return true;
  }

  // The first earlier member of the struct with the same name as `span`; SIZE_MAX when none.
  // Names are compared as written into out_: equal texts give equal JSON strings.
  std::size_t first_of_name(level& here, const member_span& span) {
    const std::string_view name(out_.data() + span.name_at, span.value_at - span.name_at);
    if (here.members.size() < short_struct) {
      for (std::size_t i = 0; i < here.members.size(); ++i) {
        const member_span& m = here.members[i];
        if (!m.dropped && name == std::string_view(out_.data() + m.name_at, m.value_at - m.name_at))
          return i;
      }
      return SIZE_MAX;
    }
    if (here.index.empty())
      for (std::size_t i = 0; i < here.members.size(); ++i) {
        const member_span& m = here.members[i];
        if (!m.dropped) here.index.emplace(out_.substr(m.name_at, m.value_at - m.name_at), i);
      }
    const auto [it, added] = here.index.emplace(std::string(name), here.members.size());
    return added ? SIZE_MAX : it->second;
  }

  // Writes the struct's members again from `content_at`: each name once, at the place it was
  // first given, with the value it was given last.
  void keep_later_values(const level& here, std::size_t content_at) {
    std::string rebuilt;
    rebuilt.reserve(out_.size() - content_at);
    for (const member_span& m : here.members) {
      if (m.dropped) continue;
      const member_span* last = &m;
      while (last->later != SIZE_MAX) last = &here.members[last->later];
      if (!rebuilt.empty()) rebuilt += ',';
      rebuilt.append(out_, m.name_at, m.value_at - m.name_at);
      rebuilt.append(out_, last->value_at, last->end - last->value_at);
    }
    out_.replace(content_at, out_.size() - content_at, rebuilt);
  }

  std::string_view text_;
  std::size_t p_ = 0;
  std::string out_;
  std::vector<level> levels_;
};

}  // namespace

json_answer convert_answer_to_json(std::string_view body) { return json_converter(body).convert(); }
