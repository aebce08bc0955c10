// Answers converted to JSON documents: every XML-RPC type, references, escapes, nesting, empty
// containers and repeated names, and the documents that cannot be read.

#include "tarncli/xmlrpc/json_answer.h"

#include <gtest/gtest.h>

#include <string>

#include "tarncli/xmlrpc/json_text.h"

namespace {

// Puts one value into the envelope of a successful answer. The text goes in unescaped and
// unchecked, so the tests for unreadable documents can pass broken markup through it as well.
std::string response(const std::string& value) {
  return "<?xml version=\"1.0\"?><methodResponse><params><param>" + value +
         "</param></params></methodResponse>";
}
// Builds a typed scalar. The text is not escaped: a reference such as &amp; reaches the converter
// as written, and a case that needs a literal markup character has to spell it as a reference.
std::string value(const std::string& type, const std::string& text) {
  return "<value><" + type + ">" + text + "</" + type + "></value>";
}
// value_xml must already be a whole value element, as value, structure and array return it. The
// name is put in raw, which lets cases write references in names.
std::string member(const std::string& name, const std::string& value_xml) {
  return "<member><name>" + name + "</name>" + value_xml + "</member>";
}
std::string structure(const std::string& members) {
  return "<value><struct>" + members + "</struct></value>";
}
// An empty argument gives an array whose data element has no values, expected as [].
std::string array(const std::string& values) {
  return "<value><array><data>" + values + "</data></array></value>";
}

// One successful conversion. The json text is compared byte for byte, so the order of members, the
// missing blanks and the spelling of numbers are all part of what is expected.
struct conversion_case {
  const char* what;
  std::string value_xml;  // the answer's value
  std::string json;       // the document
};

TEST(json_answer, converts_every_type_and_keeps_the_answers_order) {
  std::string twenty_members;
  for (int i = 0; i < 20; ++i) twenty_members += member("m" + std::to_string(i), value("i4", "1"));
  // Members m0 to m19 all hold 1 before this line repeats two of them. The document must still
  // have twenty names, with m3 as 2 and m17 as 3 at their first positions, not at the end.
  twenty_members += member("m3", value("i4", "2")) + member("m17", value("i4", "3"));
  std::string twenty_json = "{";
  // The comma goes before each member but the first, so i = 0 adds "m0":1 and i = 3 adds ,"m3":2.
  for (int i = 0; i < 20; ++i)
    twenty_json += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":" +
                   (i == 3    ? "2"
                    : i == 17 ? "3"
                              : "1");
  twenty_json += "}";

  // Two groups need care when changed. References: &#128; becomes the euro sign (E2 82 AC) and
  // &#255; becomes C3 BF, while hexadecimal references, numbers above 255, numbers with a leading
  // zero and unknown names stay as written. Numbers: JSON allows no plus sign, no leading zeros
  // and no bare decimal point, so +12 becomes 12, 007 becomes 7, 5. becomes 5 and .5 becomes 0.5.
  // The digits are otherwise kept: -00.50E-3 becomes -0.50e-3, with its last zero, and 1e-400 is
  // not rounded to 0.
  const conversion_case cases[] = {
      {"scalars of every type",
       structure(member("s", value("string", "text")) + member("i", value("int", "-42")) +
                 member("i4", value("i4", "7")) + member("d", value("double", "-0.25")) +
                 member("t", value("boolean", "1")) + member("f", value("boolean", "0")) +
                 member("n", "<value><nil/></value>") +
                 member("when", value("dateTime.iso8601", "20121026T12:00:00")) +
                 member("b", value("base64", "iVBO\nRw0K")) + member("u", "<value>bare</value>") +
                 member("i8", value("i8", "9"))),
       R"({"s":"text","i":-42,"i4":7,"d":-0.25,"t":true,"f":false,"n":null,)"
       R"("when":"20121026T12:00:00","b":"iVBO\nRw0K","u":"bare","i8":9})"},
      {"references decoded as the text layouts decode them, &#128;-&#255; as Windows-1252",
       value("string", "&amp;&lt;&gt;&quot;&apos; &#65;&#128;&#255; &#x41;&#256;&#065;&foo;"),
       "\"&<>\\\"' A\xE2\x82\xAC\xC3\xBF &#x41;&#256;&#065;&foo;\""},
      {"quotes, backslashes and control characters escaped, line breaks kept",
       value("string", "a\"b\\c&#13;\nd\te&#1;&#127;&#129;"),
       R"("a\"b\\c\r\nd\te\u0001\u007f\u0081")"},
      {"names escaped and decoded like values",
       structure(member("a&quot;b&#10;", value("string", "x"))), R"({"a\"b\n":"x"})"},
      {"nesting: structs in arrays in structs, arrays of arrays",
       structure(member("list", array(structure(member("id", value("int", "1"))) +
                                      structure(member("id", value("int", "2"))))) +
                 member("grid", array(array(value("int", "1")) + array("")))),
       R"({"list":[{"id":1},{"id":2}],"grid":[[1],[]]})"},
      {"empty containers and empty values",
       structure(member("s", "<value><struct></struct></value>") +
                 member("s2", "<value><struct/></value>") + member("a", array("")) +
                 member("a2", "<value><array><data/></array></value>") +
                 member("a3", "<value><array/></value>") + member("e", value("string", "")) +
                 member("e2", "<value><string/></value>") + member("u", "<value></value>") +
                 member("u2", "<value/>")),
       R"({"s":{},"s2":{},"a":[],"a2":[],"a3":[],"e":"","e2":"","u":"","u2":""})"},
      {"a repeated name keeps the later value at the earlier position",
       structure(member("a", value("int", "1")) + member("b", value("int", "2")) +
                 member("a", value("int", "3")) + member("a", structure(""))),
       R"({"a":{},"b":2})"},
      {"names equal once decoded are the same name",
       structure(member("a&amp;b", value("int", "1")) + member("a&#38;b", value("int", "2"))),
       R"({"a&b":2})"},
      {"repeated names in a long struct", "<value><struct>" + twenty_members + "</struct></value>",
       twenty_json},
      {"repeated names inside a nested struct only",
       structure(
           member("x", structure(member("k", value("int", "1")) + member("k", value("int", "2")))) +
           member("k", value("int", "3"))),
       R"({"x":{"k":2},"k":3})"},
      {"blanks and line ends between tags, as other XML-RPC writers put them",
       "<value>\n  <struct>\n  <member>\n    <name>a</name>\n    <value><int> 1 </int></value>\n"
       "  </member>\n  <member><name>b</name><value>\n<array>\n<data>\n<value><string>x</string>"
       "</value>\n</data>\n</array>\n</value></member>\n</struct>\n</value>",
       R"({"a":1,"b":["x"]})"},
      {"numbers in JSON's own form",
       array(value("int", "+12") + value("i4", "007") + value("int", "-0") +
             value("double", "1e+20") + value("double", "5.") + value("double", ".5") +
             value("double", "-00.50E-3") + value("double", "+3") + value("double", "1e-400")),
       "[12,7,0,1e+20,5,0.5,-0.50e-3,3,1e-400]"},
      {"the largest numbers each type holds",
       array(value("int", "2147483647") + value("i4", "-2147483648") +
             value("int", "+0002147483647") + value("i8", "9223372036854775807") +
             value("i8", "-9223372036854775808") + value("i8", "-000") +
             value("double", "1.7976931348623157e308")),
       "[2147483647,-2147483648,2147483647,9223372036854775807,-9223372036854775808,0,"
       "1.7976931348623157e308]"},
      {"numbers and flags that are none stay text: nothing is lost, nothing is forged",
       array(value("int", "1,2]") + value("int", "") + value("i4", "0x10") +
             value("double", "inf") + value("double", "nan") + value("double", "1e") +
             value("boolean", "2") + value("boolean", "true")),
       R"(["1,2]","","0x10","inf","nan","1e","2",true])"},
      {"an answer whose value is no struct", value("string", "just text"), R"("just text")"},
  };
  for (const conversion_case& c : cases) {
    const json_answer answer = convert_answer_to_json(response(c.value_xml));
    // Text that is no number, such as 0x10 under i4, still has to count as a value: it turns into
    // a JSON string. Only a real number outside the range of its type makes the answer unreadable,
    // as the next test shows.
    EXPECT_EQ(answer.what, json_answer::kind::value) << c.what;
    EXPECT_EQ(answer.document, c.json) << c.what;
  }
}

TEST(json_answer, faults_and_unreadable_documents) {
  // The nesting limit is tested from both sides: 201 arrays inside each other are refused, 200 are
  // accepted. Each round opens one array, and the closing text needs the same count, or the case
  // would fail for unbalanced tags instead of depth.
  std::string deep;
  for (int i = 0; i < 201; ++i) deep += "<value><array><data>";
  std::string deep_close;
  for (int i = 0; i < 201; ++i) deep_close += "</data></array></value>";
  std::string fine_depth;
  for (int i = 0; i < 200; ++i) fine_depth += "<value><array><data>";
  std::string fine_close;
  for (int i = 0; i < 200; ++i) fine_close += "</data></array></value>";

  // The fault cases show that the fault element decides the kind before its content is judged: one
  // of them never closes methodResponse, another has a code beyond 32 bits, and both are still
  // faults. In a normal answer a single number out of range spoils the whole document, as the
  // array of 1 and 2147483648 shows. The bounds lie one step past the largest numbers accepted
  // above: 2147483648 for int, 9223372036854775808 for i8.
  const struct {
    const char* what;
    std::string body;
    json_answer::kind kind;
  } cases[] = {
      {"a fault response",
       "<?xml version=\"1.0\"?><methodResponse><fault>" +
           structure(member("faultCode", value("int", "4")) +
                     member("faultString", value("string", "no"))) +
           "</fault></methodResponse>",
       json_answer::kind::fault},
      {"a fault with blanks between the tags", "<methodResponse>\n <fault>\n</fault>",
       json_answer::kind::fault},
      {"no response at all", "<html>error</html>", json_answer::kind::unreadable},
      {"an empty body", "", json_answer::kind::unreadable},
      {"a struct that does not close", response("<value><struct>" + member("a", value("int", "1"))),
       json_answer::kind::unreadable},
      {"a value without its closing tag",
       "<methodResponse><params><param><value><string>x</string></param></params>"
       "</methodResponse>",
       json_answer::kind::unreadable},
      {"a scalar without its closing type tag", response("<value><string>x</value>"),
       json_answer::kind::unreadable},
      {"a member without a name",
       response(structure("<member><value><int>1</int></value></member>")),
       json_answer::kind::unreadable},
      {"params without a param", "<methodResponse><params></params></methodResponse>",
       json_answer::kind::unreadable},
      {"the response not closed", "<methodResponse><params><param>" + value("int", "1"),
       json_answer::kind::unreadable},
      {"text between members", response(structure("junk" + member("a", value("int", "1")))),
       json_answer::kind::unreadable},
      {"nested deeper than any answer", response(deep + deep_close), json_answer::kind::unreadable},
      {"nested as deep as allowed", response(fine_depth + fine_close), json_answer::kind::value},
      {"an int beyond 32 bits", response(array(value("int", "1") + value("int", "2147483648"))),
       json_answer::kind::unreadable},
      {"an i4 below 32 bits", response(value("i4", "-2147483649")), json_answer::kind::unreadable},
      {"an int of thirty digits",
       response(structure(member("n", value("int", "123456789012345678901234567890")))),
       json_answer::kind::unreadable},
      {"an i8 beyond 64 bits", response(value("i8", "9223372036854775808")),
       json_answer::kind::unreadable},
      {"an i8 below 64 bits", response(value("i8", "-9223372036854775809")),
       json_answer::kind::unreadable},
      {"a double too large to be finite", response(value("double", "1e999")),
       json_answer::kind::unreadable},
      {"a negative double too large to be finite", response(value("double", "-1.8e308")),
       json_answer::kind::unreadable},
      {"a fault code beyond 32 bits",
       "<?xml version=\"1.0\"?><methodResponse><fault>" +
           structure(member("faultCode", value("int", "99999999999")) +
                     member("faultString", value("string", "no"))) +
           "</fault></methodResponse>",
       json_answer::kind::fault},
  };
  for (const auto& c : cases) {
    const json_answer answer = convert_answer_to_json(c.body);
    EXPECT_EQ(answer.what, c.kind) << c.what;
    // Without a value the document must be empty, so text converted before the error was met, such
    // as the first 1 of that array, cannot reach a caller. The one accepted case is left out here
    // because its document is a long run of brackets.
    if (c.kind != json_answer::kind::value) {
      EXPECT_EQ(answer.document, "") << c.what;
    }
  }
}

// Texts that do not come from an answer (a settings path, a failure's detail) may hold any bytes:
// the string stays valid UTF-8.
TEST(json_text, strings_are_valid_utf8_whatever_the_bytes) {
  const struct {
    std::string text;
    std::string json;
  } cases[] = {
      {"M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x98\x80",
       "\"M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      {"a\xFF"
       "b",
       R"("a\ufffdb")"},
      {"\xC3", R"("\ufffd")"},
      {"\xC0\xAF", R"("\ufffd\ufffd")"},                      // overlong '/'
      {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},            // a surrogate
      {"\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},  // above U+10FFFF
      {"\x80", R"("\ufffd")"},
      {std::string("nul\0end", 7), R"("nul\u0000end")"},
      {"\b\f\x1F", R"("\b\f\u001f")"},
  };
  for (const auto& c : cases) {
    std::string out;
    // The function adds to what out already holds and writes the surrounding quotes itself, so a
    // new empty string is used for each case.
    append_json_string(out, c.text);
    EXPECT_EQ(out, c.json);
  }
}

}  // namespace
