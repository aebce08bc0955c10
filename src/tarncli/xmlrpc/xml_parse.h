#pragma once
// The answer reader: turns an XML-RPC answer in the compact form the API writes into a tree of
// members. Not a general XML parser: it searches for fixed tag sequences.
//
// The tree views the answer text: names, values and types are read out of it when they are used
// (references decoded then), so the text must outlive the tree. Reading costs time and memory in
// proportion to the text, also for documents whose closing tags lie far ahead: every search for
// a tag is remembered, so no part of the text is searched again for the same tag.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class member {
 public:
  // The member name, references decoded; empty for the root.
  [[nodiscard]] std::string name() const;
  // A scalar value (anything but a struct), references decoded; empty for a struct. An array's
  // value is its raw inner text.
  [[nodiscard]] std::string value() const;
  // The type element's name as written: "string", "i4", "struct", "array", ...; empty for the
  // root.
  [[nodiscard]] std::string_view type() const;
  // A struct's members in document order; empty otherwise.
  [[nodiscard]] const std::vector<member>& children() const { return children_; }

  // True when the decoded name equals `child_name` exactly.
  [[nodiscard]] bool is_named(std::string_view child_name) const;
  // The value of the last child with this exact name; empty text when there is none.
  [[nodiscard]] std::string value_of(std::string_view child_name) const;
  // The last child with this exact name; an empty node when there is none.
  [[nodiscard]] const member& child_of(std::string_view child_name) const;

 private:
  friend class answer_reader;
  [[nodiscard]] std::string_view raw_name() const { return {name_, name_size_}; }
  [[nodiscard]] const char* raw_value() const { return name_ + value_offset_; }
  // Where name and value stand in the answer text, in the fewest bytes: a big answer holds
  // hundreds of thousands of members. The value follows the name, so it is kept as its distance
  // from the name; the type element's name stands right before the value, as "<" + type + ">".
  // No value (0) for the root and for empty nodes.
  const char* name_ = nullptr;
  std::uint32_t name_size_ = 0;
  std::uint32_t value_offset_ = 0;
  std::uint32_t value_size_ = 0;
  std::uint32_t type_size_ = 0;
  std::vector<member> children_;
};

// Reads the members of `text` from `start`. A malformed document ends the reading with the
// members completed so far. The tree views `text`.
[[nodiscard]] member parse_members(std::string_view text, std::size_t start = 0);

// An answer document read whole into a tree, and whether it was whole.
struct answer_document {
  member root;  // views the text, as parse_members' tree does
  // Where the document ended early: the offset of the innermost member that does not close, or
  // the text's size when every member closed but "</methodResponse>" does not end the text
  // (blanks and line ends after it aside); npos when the document is whole.
  std::size_t cut_at = std::string_view::npos;
  [[nodiscard]] bool whole() const { return cut_at == std::string_view::npos; }
};

// Reads the members of the whole of `text`, as parse_members does, and tells where the document
// ended early, if it did. An answer cut inside its frame reads as members that do not close, or
// as members without the closing tag after them.
[[nodiscard]] answer_document read_answer_document(std::string_view text);

// True when `text` holds an XML-RPC response element (a result or a fault).
[[nodiscard]] bool holds_method_response(std::string_view text);

// The fault members of an answer: faultString and faultCode as the answer gives them.
struct api_fault {
  std::string message;    // faultString, references decoded
  std::string code;       // faultCode, references decoded
  std::string code_type;  // the type element of faultCode ("int", "i4", ...); empty when missing
};

// The members faultString and faultCode of `root`, whatever they hold.
[[nodiscard]] api_fault read_fault(const member& root);
// The fault an answer reports: present when `root` carries a non-empty faultString (its status,
// and the HTTP status, are not looked at).
[[nodiscard]] std::optional<api_fault> find_fault(const member& root);

[[nodiscard]] std::string decode_references(std::string_view text);
