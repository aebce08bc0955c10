#pragma once
// The answer reader: turns an XML-RPC answer in the compact form the API writes into a tree of
// members. Not a general XML parser: it searches for fixed tag sequences.

#include <string>
#include <string_view>
#include <vector>

class member {
 public:
  std::string name;   // references decoded
  std::string value;  // scalar value, references decoded; empty for a struct
  std::string type;   // type element name as written: "string", "i4", "struct", "array", ...
  std::vector<member> children;  // struct members in document order

  member& add_child();
  // The value of the last child with this exact name; empty text when there is none.
  [[nodiscard]] const std::string& value_of(std::string_view child_name) const;
  // The last child with this exact name; an empty node when there is none.
  [[nodiscard]] const member& child_of(std::string_view child_name) const;
};

// Reads the members of `text` from `start`. A malformed document ends the reading with the
// members completed so far.
[[nodiscard]] member parse_members(std::string_view text, std::size_t start = 0);

// True when `text` holds an XML-RPC response element (a result or a fault).
[[nodiscard]] bool holds_method_response(std::string_view text);

// Writes the fault lines ("error: " + faultString, "code: " + faultCode, two empty lines) and
// gives true when the answer carries a non-empty faultString.
bool check_fault(const member& root);

[[nodiscard]] std::string decode_references(std::string_view text);
