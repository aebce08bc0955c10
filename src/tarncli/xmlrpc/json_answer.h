#pragma once
// An XML-RPC answer converted to one JSON document in one pass over the text, for callers that
// want the whole answer instead of the text layouts.
//
// struct -> object, members in the answer's order (a member name given again keeps the later
// value at the place of the first); array -> array; int, i4, i8 and double -> number; boolean ->
// true or false; nil -> null; string, dateTime.iso8601, base64 (its Base64 text, not the decoded
// bytes), untyped and any other scalar -> string. Scalars are read as the text layouts read them:
// the text between the type element's tags, references decoded. A number or boolean that is not
// one is kept as a string, so nothing of the answer is lost. A number its type cannot hold (an int
// or i4 outside 32 bits, an i8 outside 64, a double too large to be finite) makes the answer
// unreadable: other programs could not read it as a JSON number. Blanks and line ends between tags
// are allowed.

#include <string>
#include <string_view>

struct json_answer {
  enum class kind {
    value,       // `document` holds the answer's value
    fault,       // a fault response: read its members with parse_members
    unreadable,  // no XML-RPC response, or one that does not close properly
  };
  kind what = kind::unreadable;
  std::string document;  // the JSON text, without a line end
};

// Whether an integer's text, read as a decimal number (sign, leading zeros, blanks around it),
// lies within the `bits` (32 or 64) of its type. Text that is no decimal number at all counts as
// within: it is kept as a string.
[[nodiscard]] bool integer_within(std::string_view text, int bits);

// Converts the answer `body` (UTF-8, as the client holds it). Memory beyond the body is the
// document itself and one entry per member of the structs being read.
[[nodiscard]] json_answer convert_answer_to_json(std::string_view body);
