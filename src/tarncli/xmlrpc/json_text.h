#pragma once
// Pieces of JSON text (RFC 8259) as tarncli writes them: strings always valid UTF-8 with every
// control character escaped, numbers only in JSON's own grammar, so that no value can change the
// structure of the document around it.

#include <string>
#include <string_view>

// Appends `text` as a JSON string, quotes included. '"', '\' and the control characters (C0,
// DEL and the C1 controls U+0080 to U+009F) are escaped; a byte that is not part of a well-formed
// UTF-8 sequence becomes U+FFFD.
void append_json_string(std::string& out, std::string_view text);

// Appends an XML-RPC integer (optional blanks and line ends around it, an optional sign, decimal
// digits) as a JSON number: no '+', no leading zeros. Gives false and appends nothing when the
// text is no such integer.
[[nodiscard]] bool append_json_integer(std::string& out, std::string_view text);

// Appends an XML-RPC double (sign, digits, an optional fraction and exponent) as a JSON number:
// no '+', no leading zeros, "5." as 5 and ".5" as 0.5. Gives false and appends nothing for
// anything else, "inf" and "nan" among them, which JSON cannot write as numbers.
[[nodiscard]] bool append_json_double(std::string& out, std::string_view text);
