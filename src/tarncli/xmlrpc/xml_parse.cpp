#include "tarncli/xmlrpc/xml_parse.h"

#include <string.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "tarncli/xmlrpc/codepage.h"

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
constexpr std::string_view type_end_mark = ">";
constexpr std::string_view struct_close = "</struct>";
constexpr std::string_view value_close = "</value>";
constexpr std::string_view struct_type = "struct";

// Structs nested deeper than any answer of the API are taken as a malformed document; this keeps
// the recursion within the stack whatever arrives.
constexpr int max_depth = 200;
// The XML-RPC types number about a dozen; a document that names more type elements than this is
// malformed. It keeps the remembered searches for closing type tags few.
constexpr std::size_t max_type_names = 32;

// True when `tag` stands at `at` in `text`. Tags are a few bytes long: comparing them in place
// costs less than a call.
bool tag_at(std::string_view text, std::size_t at, std::string_view tag) {
  if (at > text.size() || text.size() - at < tag.size()) return false;
  const char* const here = text.data() + at;
  for (std::size_t i = 0; i < tag.size(); ++i)
    if (here[i] != tag[i]) return false;
  return true;
}

// The first occurrence of a (non-empty) tag in `text` from `from`, as std::string_view::find
// gives it: every tag begins with '<' or is '>', so the candidates are found with memchr and
// the rest compared in place.
std::size_t find_tag(std::string_view text, std::string_view tag, std::size_t from) {
  if (from > text.size() || text.size() - from < tag.size()) return npos;
  const char* const data = text.data();
  const char* at = data + from;
  const char* const last_start = data + (text.size() - tag.size());
  while (at <= last_start) {
    at = static_cast<const char*>(
        std::memchr(at, tag[0], static_cast<std::size_t>(last_start - at) + 1));
    if (!at) return npos;
    const std::size_t offset = static_cast<std::size_t>(at - data);
    if (tag_at(text, offset, tag)) return offset;
    ++at;
  }
  return npos;
}

// The search for one tag sequence, remembered: a later search from a position up to the
// occurrence found last gives that occurrence again without looking at the text.
class tag_search {
 public:
  explicit tag_search(std::string_view tag) : tag_(tag) {}
  [[nodiscard]] std::string_view tag() const { return tag_; }

  std::size_t next(std::string_view text, std::size_t from) {
    if (searched_ && from >= from_ && (found_ == npos || from <= found_)) return found_;
    // In the compact form the tag looked for mostly stands right there.
    if (tag_at(text, from, tag_)) return from;
    searched_ = true;
    from_ = from;
    found_ = find_tag(text, tag_, from);
    return found_;
  }

 private:
  std::string tag_;
  bool searched_ = false;
  std::size_t from_ = 0;
  std::size_t found_ = npos;
};

}  // namespace

// Reads a whole text into a tree. Positions are positions in the whole text; a struct's members
// are read between its content's start and its matching "</struct>", and a tag counts as found
// at one level only when it ends before that level's end.
class answer_reader {
 public:
  explicit answer_reader(std::string_view text) : text_(text), levels_(max_depth + 1) {}

  static constexpr std::size_t long_level = 4096;

  // Reads the members between `p` and `end` into `parent`. False when the text ended in a
  // malformed member (the reading then stops at every level). The members of a level are
  // gathered in that level's list, kept from struct to struct, and given to `parent` at once, in
  // a list of their exact number: the many short lists of a big answer are not regrown as they
  // are read.
  // Where the reading stopped at a member that does not close; npos while it has not.
  [[nodiscard]] std::size_t cut_at() const { return cut_at_; }

  bool read_members(std::size_t p, std::size_t end, member& parent, int depth) {
    std::vector<member>& level = levels_[static_cast<std::size_t>(depth)];
    const bool whole = read_level(p, end, level, depth);
    if (level.size() >= long_level) {
      // A long list (the entries of a big answer) is handed on as it is: copying it into a list
      // of its exact size would cost more than the room it leaves over.
      parent.children_.swap(level);
    } else {
      parent.children_.assign(std::make_move_iterator(level.begin()),
                              std::make_move_iterator(level.end()));
    }
    level.clear();
    return whole;
  }

 private:
  bool read_level(std::size_t p, std::size_t end, std::vector<member>& level, int depth) {
    while (true) {
      const std::size_t open = find(member_open_, p, end);
      if (open == npos) return true;

      // The innermost member that does not close is where the document ended early.
      const auto cut = [this, open] {
        if (cut_at_ == npos) cut_at_ = open;
        return false;
      };
      member child;
      const std::size_t name_start = open + member_open.size();
      const std::size_t name_end = find(name_close_, name_start, end);
      if (name_end == npos) return cut();
      child.name_ = text_.data() + name_start;
      child.name_size_ = static_cast<std::uint32_t>(name_end - name_start);
      p = name_end + name_close.size();

      const std::size_t value_at = find(value_type_open_, p, end);
      if (value_at == npos) return cut();
      const std::size_t type_start = value_at + value_type_open.size();
      const std::size_t type_end = find(type_end_, type_start, end);
      if (type_end == npos) return cut();
      const std::string_view type = text_.substr(type_start, type_end - type_start);
      // The type element "<" + type + ">" opens here, so its content begins right after it.
      p = type_start - 1;
      const std::size_t content_start = type_end + 1;
      // Where the search for "</value>" may begin: it finds the first one from p.
      std::size_t close_from = p;
      child.value_offset_ = static_cast<std::uint32_t>(content_start - name_start);
      child.type_size_ = static_cast<std::uint32_t>(type.size());

      if (type != struct_type) {
        // p stays at the type element: an array's inner values are read as members of this level.
        tag_search* closing = closing_tag(type);
        if (!closing) return cut();
        const std::size_t value_end = find(*closing, content_start, end);
        if (value_end == npos) return cut();
        child.value_size_ = static_cast<std::uint32_t>(value_end - content_start);
        close_from = after_plain_scalar(p, value_end, type, closing->tag().size());
      } else {
        if (depth >= max_depth) return cut();
        const std::size_t content_end = matching_struct_close(p);
        if (content_end == npos || content_end + struct_close.size() > end) return cut();
        const bool whole = read_members(content_start, content_end, child, depth + 1);
        if (!whole) {
          level.push_back(std::move(child));
          return cut();
        }
        p = content_end + struct_close.size();
        close_from = p;
      }

      const std::size_t value_end = find(value_close_, close_from, end);
      if (value_end == npos) return cut();
      p = value_end + value_close.size();
      level.push_back(std::move(child));
    }
  }

  // For a scalar whose type element opens at `open` and whose closing tag "</" + type + ">"
  // stands at `closing`: where the first "</value>" from `open` can be searched from. When no
  // '<' stands between them (a plain value, the common case), no "</value>" begins at or inside
  // the type element, the value or the closing tag (unless the type is "value" itself), so the
  // search starts right after the closing tag, where the compact form puts it.
  std::size_t after_plain_scalar(std::size_t open, std::size_t closing, std::string_view type,
                                 std::size_t closing_size) const {
    if (tag_at(text_, open, value_close) ||
        std::memchr(text_.data() + open + 1, '<', closing - open - 1) != nullptr)
      return open;
    return type == "value" ? closing : closing + closing_size;
  }

  // The first occurrence of the tag from `from` that ends by `end`; npos when there is none.
  std::size_t find(tag_search& search, std::size_t from, std::size_t end) {
    const std::size_t at = search.next(text_, from);
    return at != npos && at + search.tag().size() <= end ? at : npos;
  }

  // The remembered search for "</" + type + ">"; null past max_type_names different types.
  tag_search* closing_tag(std::string_view type) {
    for (tag_search& s : closing_tags_)
      if (s.tag().substr(2, s.tag().size() - 3) == type) return &s;
    if (closing_tags_.size() == max_type_names) return nullptr;
    std::string tag = "</";
    tag += type;
    tag += '>';
    return &closing_tags_.emplace_back(tag);
  }

  // The position of the "</struct>" that matches the "<struct>" at `open`: the first one at which
  // the struct tags from `open` on are balanced. All pairs are found in one pass over the text,
  // the first time a struct is read.
  std::size_t matching_struct_close(std::size_t open) {
    if (!struct_pairs_made_) make_struct_pairs();
    const auto it =
        std::lower_bound(struct_pairs_.begin(), struct_pairs_.end(), open,
                         [](const struct_pair& pair, std::size_t at) { return pair.open < at; });
    return it != struct_pairs_.end() && it->open == open && it->close != unclosed ? it->close
                                                                                  : npos;
  }

  // Both tags end in "struct>", which cannot overlap itself: one search for it meets every
  // opening and closing tag in the order of the text. Pairs are listed in the order of their
  // opening tags, the closing position filled in when it comes.
  void make_struct_pairs() {
    struct_pairs_made_ = true;
    constexpr std::string_view tail = "struct>";
    std::vector<std::size_t> open_structs;  // indexes into struct_pairs_
    const char* const data = text_.data();
    std::size_t at = 0;
    while (true) {
      const void* found = memmem(data + at, text_.size() - at, tail.data(), tail.size());
      if (!found) break;
      const std::size_t word = static_cast<std::size_t>(static_cast<const char*>(found) - data);
      at = word + tail.size();
      if (word >= 1 && data[word - 1] == '<') {
        open_structs.push_back(struct_pairs_.size());
        struct_pairs_.push_back({static_cast<std::uint32_t>(word - 1), unclosed});
      } else if (word >= 2 && data[word - 2] == '<' && data[word - 1] == '/') {
        if (!open_structs.empty()) {
          struct_pairs_[open_structs.back()].close = static_cast<std::uint32_t>(word - 2);
          open_structs.pop_back();
        }
      }
    }
  }

  struct struct_pair {
    std::uint32_t open;
    std::uint32_t close;
  };
  static constexpr std::uint32_t unclosed = UINT32_MAX;

  std::string_view text_;
  std::vector<std::vector<member>> levels_;  // the members read so far at each depth
  tag_search member_open_{member_open};
  tag_search name_close_{name_close};
  tag_search value_type_open_{value_type_open};
  tag_search type_end_{type_end_mark};
  tag_search value_close_{value_close};
  std::vector<tag_search> closing_tags_;
  bool struct_pairs_made_ = false;
  std::vector<struct_pair> struct_pairs_;
  std::size_t cut_at_ = npos;
};

namespace {

// Compares a raw (undecoded) name with a decoded one, decoding only when that can make them
// equal. Every reference is longer than what it stands for, so decoding a name that holds one
// makes it shorter, and a name without one stays as it is.
bool raw_name_equals(std::string_view raw, std::string_view decoded) {
  if (raw.size() < decoded.size()) return false;
  if (raw.size() == decoded.size())
    return raw == decoded && (raw.find('&') == npos || decode_references(raw) == decoded);
  return raw.find('&') != npos && decode_references(raw) == decoded;
}

}  // namespace

std::string member::name() const { return decode_references(raw_name()); }

std::string member::value() const {
  if (value_offset_ == 0) return {};
  return decode_references(std::string_view(raw_value(), value_size_));
}

std::string_view member::type() const {
  if (value_offset_ == 0) return {};
  return std::string_view(raw_value() - 1 - type_size_, type_size_);
}

bool member::is_named(std::string_view child_name) const {
  return raw_name_equals(raw_name(), child_name);
}

std::string member::value_of(std::string_view child_name) const {
  return child_of(child_name).value();
}

const member& member::child_of(std::string_view child_name) const {
  static const member empty;
  const member* found = &empty;
  for (const member& c : children_)
    if (c.is_named(child_name)) found = &c;
  return *found;
}

member parse_members(std::string_view text, std::size_t start) {
  member root;
  // Positions are kept in 32 bits; answers are bounded far below that.
  if (start <= text.size() && text.size() <= UINT32_MAX) {
    answer_reader reader(text);
    reader.read_members(start, text.size(), root, 0);
  }
  return root;
}

answer_document read_answer_document(std::string_view text) {
  answer_document document;
  if (text.size() > UINT32_MAX) {
    document.cut_at = 0;
    return document;
  }
  answer_reader reader(text);
  if (!reader.read_members(0, text.size(), document.root, 0)) {
    document.cut_at = reader.cut_at();
    return document;
  }
  // Every member closed; the document is whole when its closing tag ends the text.
  constexpr std::string_view closing = "</methodResponse>";
  std::string_view rest = text;
  while (!rest.empty() &&
         (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r' || rest.back() == '\n'))
    rest.remove_suffix(1);
  if (!rest.ends_with(closing)) document.cut_at = text.size();
  return document;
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

api_fault read_fault(const member& root) {
  const member& code = root.child_of("faultCode");
  return {root.value_of("faultString"), code.value(), std::string(code.type())};
}

std::optional<api_fault> find_fault(const member& root) {
  if (root.value_of("faultString").empty()) return std::nullopt;
  return read_fault(root);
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
