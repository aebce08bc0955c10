#include "tarncli/xml_parse.h"

#include "tarncli/codepage.h"
#include "tarncli/tool_output.h"

// The reader relies on the compact form the API writes: no characters between adjacent tags, and
// every value inside a type element. A member is
//   <member><name>NAME</name><value><TYPE>VALUE</TYPE></value></member>
// or, for a struct, <value><struct>MEMBERS</struct></value>. It searches for these tag sequences
// in views of the one answer text. Anything that does not close ends the reading; the members
// completed before it stay in the tree.

namespace {

constexpr auto npos = std::string_view::npos;
constexpr std::string_view member_open = "<member><name>";
constexpr std::string_view name_close = "</name>";
constexpr std::string_view value_type_open = "<value><";
constexpr std::string_view struct_open = "<struct>";
constexpr std::string_view struct_close = "</struct>";
constexpr std::string_view value_close = "</value>";

// Structs nested deeper than any answer of the API are taken as a malformed document; this keeps
// the recursion within the stack whatever arrives.
constexpr int max_depth = 200;

std::string tag(std::string_view open, std::string_view type) {
  std::string t;
  t.reserve(type.size() + 3);
  t += open;
  t += type;
  t += '>';
  return t;
}

std::size_t count_of(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The position of the "</struct>" that closes the struct whose content begins at `from`.
std::size_t matching_struct_close(std::string_view text, std::size_t from) {
  std::size_t depth = 1;
  std::size_t search = from;
  std::size_t close = npos;
  while (depth > 0) {
    close = text.find(struct_close, search);
    if (close == npos) return npos;
    depth -= 1;
    depth += count_of(text.substr(search, close - search), struct_open);
    search = close + struct_close.size();
  }
  return close;
}

// Reads the members of `text` from `p` into `parent.children`. Gives false when the text ended in
// a malformed member (the reading then stops at every level).
bool read_members(std::string_view text, std::size_t p, member& parent, int depth) {
  while (true) {
    const std::size_t open = text.find(member_open, p);
    if (open == npos) return true;

    member child;
    const std::size_t name_start = open + member_open.size();
    const std::size_t name_end = text.find(name_close, name_start);
    if (name_end == npos) return false;
    child.name = decode_references(text.substr(name_start, name_end - name_start));
    p = name_end + name_close.size();

    const std::size_t value_at = text.find(value_type_open, p);
    if (value_at == npos) return false;
    const std::size_t type_start = value_at + value_type_open.size();
    const std::size_t type_end = text.find('>', type_start);
    if (type_end == npos) return false;
    child.type = std::string(text.substr(type_start, type_end - type_start));
    p = type_start - 1;

    if (child.type != "struct") {
      // p stays at the type element: an array's inner values are read as members of this level.
      const std::string type_open = tag("<", child.type);
      const std::size_t open_at = text.find(type_open, p);
      if (open_at == npos) return false;
      const std::size_t value_start = open_at + type_open.size();
      const std::size_t value_end = text.find(tag("</", child.type), value_start);
      if (value_end == npos) return false;
      child.value = decode_references(text.substr(value_start, value_end - value_start));
    } else {
      if (depth >= max_depth) return false;
      const std::size_t content_start = text.find(struct_open, p) + struct_open.size();
      const std::size_t content_end = matching_struct_close(text, content_start);
      if (content_end == npos) return false;
      const bool whole = read_members(text.substr(content_start, content_end - content_start), 0,
                                      child, depth + 1);
      if (!whole) {
        parent.children.push_back(std::move(child));
        return false;
      }
      p = content_end + struct_close.size();
    }

    const std::size_t value_end = text.find(value_close, p);
    if (value_end == npos) return false;
    p = value_end + value_close.size();
    parent.children.push_back(std::move(child));
  }
}

}  // namespace

member& member::add_child() { return children.emplace_back(); }

const std::string& member::value_of(std::string_view child_name) const {
  static const std::string empty;
  const std::string* found = &empty;
  for (const member& c : children)
    if (c.name == child_name) found = &c.value;
  return *found;
}

const member& member::child_of(std::string_view child_name) const {
  static const member empty;
  const member* found = &empty;
  for (const member& c : children)
    if (c.name == child_name) found = &c;
  return *found;
}

member parse_members(std::string_view text, std::size_t start) {
  member root;
  if (start <= text.size()) read_members(text, start, root, 0);
  return root;
}

bool holds_method_response(std::string_view text) {
  constexpr std::string_view open = "<methodResponse";
  for (std::size_t at = text.find(open); at != npos; at = text.find(open, at + 1)) {
    const std::size_t next = at + open.size();
    if (next < text.size() && (text[next] == '>' || text[next] == ' ' || text[next] == '\t' ||
                               text[next] == '\r' || text[next] == '\n'))
      return true;
  }
  return false;
}

bool check_fault(const member& root) {
  const std::string& fault = root.value_of("faultString");
  if (fault.empty()) return false;
  write_line("error: " + fault);
  write_line("code: " + root.value_of("faultCode"));
  write_line("\r\n");
  return true;
}

std::string decode_references(std::string_view text) {
  struct entity {
    std::string_view sequence;
    char character;
  };
  static constexpr entity entities[] = {
      {"&amp;", '&'}, {"&apos;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};

  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t amp = text.find('&', i);
    if (amp == npos) break;
    out.append(text.substr(i, amp - i));
    i = amp;
    const std::string_view rest = text.substr(amp);

    bool replaced = false;
    for (const entity& e : entities) {
      if (rest.starts_with(e.sequence)) {
        out += e.character;
        i += e.sequence.size();
        replaced = true;
        break;
      }
    }
    if (!replaced && rest.starts_with("&#")) {
      // Decimal 0 to 255 without leading zeros. 128 to 255 stand for the Windows-1252 character of
      // that byte, like every other byte of the answer, and are written in UTF-8.
      std::size_t d = 2;
      unsigned number = 0;
      while (d < rest.size() && d < 5 && rest[d] >= '0' && rest[d] <= '9') {
        number = number * 10 + static_cast<unsigned>(rest[d] - '0');
        ++d;
      }
      const std::size_t digits = d - 2;
      const bool well_formed = digits > 0 && d < rest.size() && rest[d] == ';' && number <= 255 &&
                               !(digits > 1 && rest[2] == '0');
      if (well_formed) {
        append_cp1252_as_utf8(out, static_cast<unsigned char>(number));
        i += d + 1;
        replaced = true;
      }
    }
    if (!replaced) {
      out += '&';
      ++i;
    }
  }
  out.append(text.substr(i));
  return out;
}
