/*
 * Checks the reader that turns XML-RPC answers into a tree of members, and the lookups, fault
 * reading and reference decoding built on it. Small helpers put answers together as text, and
 * shape() flattens the parsed tree so that a whole result compares as one string. The reader works
 * by searching for tags, not as a strict XML parser, and many cases fix what it yields for odd or
 * broken input. Two kinds of lookup are kept apart: value_of on a parsed tree and raw_member_value
 * on the answer's text.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "tarncli/tool_output.h"
#include "tarncli/xmlrpc/api_client.h"
#include "tarncli/xmlrpc/xml_parse.h"

namespace {

// Answers in the compact form the API writes.
std::string response(const std::string& members) {
  // The members go in unescaped, so a case can pass broken markup just as well as members from the
  // helpers below.
  return "<?xml version=\"1.0\" "
         "encoding=\"ISO-8859-1\"?><methodResponse><params><param><value><struct>" +
         members + "</struct></value></param></params></methodResponse>";
}
// The type is used for both the opening and the closing tag. Name and value are not escaped: a
// case that wants an ampersand decoded writes the reference itself.
std::string scalar(const std::string& name, const std::string& type, const std::string& value) {
  return "<member><name>" + name + "</name><value><" + type + ">" + value + "</" + type +
         "></value></member>";
}
// Takes members already joined as text, so calls nest to build deeper trees; an empty string gives
// a struct without members.
std::string strukt(const std::string& name, const std::string& members) {
  return "<member><name>" + name + "</name><value><struct>" + members +
         "</struct></value></member>";
}

// Writes a tree as name:type=value{children} so whole trees compare in one line.
std::string shape(const member& m) {
  // Empty values and missing children leave no mark, so an empty string member shows as
  // empty:string and an empty struct as nothing:struct.
  std::string out;
  for (const member& c : m.children()) {
    if (!out.empty()) out += ' ';
    out += c.name() + ':' + std::string(c.type());
    if (!c.value().empty()) out += '=' + c.value();
    if (!c.children().empty()) out += '{' + shape(c) + '}';
  }
  return out;
}

TEST(xml_parse, trees_of_answers) {
  struct tree_case {
    const char* what;
    std::string text;
    const char* expected;
  };
  // In the array case, inner shows up twice: inside the raw text of list and again as a member
  // beside it, since reading goes on after the array's first closing value tag. A type is whatever
  // stands between the angle brackets, so w has the type /value, closed by <//value>, and t the
  // type a<b. Text without members gives an empty tree, not a failure.
  const tree_case cases[] = {
      {"status and a list keyed by id",
       response(
           scalar("status", "string", "100") +
           strukt("server_list_data", strukt("1001", scalar("srv_ip", "string", "10.0.0.1")) +
                                          strukt("1002", scalar("srv_ip", "string", "10.0.0.2")))),
       "status:string=100 server_list_data:struct{1001:struct{srv_ip:string=10.0.0.1} "
       "1002:struct{srv_ip:string=10.0.0.2}}"},
      {"three levels deep, then the member after the outer struct",
       response(strukt("a", strukt("b", strukt("c", scalar("d", "i4", "4")) +
                                            scalar("e", "string", "5"))) +
                scalar("after", "double", "1.5")),
       "a:struct{b:struct{c:struct{d:i4=4} e:string=5}} after:double=1.5"},
      {"empty string value and empty struct",
       response(scalar("empty", "string", "") + strukt("nothing", "") + scalar("x", "string", "1")),
       "empty:string nothing:struct x:string=1"},
      {"references decoded in names and values",
       response(scalar("a&amp;b", "string", "&lt;x&gt; &quot;q&quot; &apos;s&apos; &amp;lt;")),
       "a&b:string=<x> \"q\" 's' &lt;"},
      {"array kept raw; read on after its first value",
       response("<member><name>list</name><value><array><data><value><string>a</string></value>"
                "<value><struct>" +
                scalar("inner", "string", "i") +
                "</struct></value></data></array></value></member>" +
                scalar("after", "string", "z")),
       "list:array=<data><value><string>a</string></value><value><struct><member><name>inner</"
       "name><value>"
       "<string>i</string></value></member></struct></value></data> inner:string=i after:string=z"},
      {"fault answer",
       "<?xml version=\"1.0\"?><methodResponse><fault><value><struct>" +
           scalar("faultCode", "int", "4") +
           scalar("faultString", "string", "Too many parameters") +
           "</struct></value></fault></methodResponse>",
       "faultCode:int=4 faultString:string=Too many parameters"},
      {"type elements named like the value element, a '<' in a value and in a type",
       response("<member><name>v</name><value><value>x</value>" + scalar("in", "string", "i") +
                "</value></member>"
                "<member><name>w</name><value></value>y<//value></value></member>"
                "<member><name>r</name><value><string>a<b</string></value></member>"
                "<member><name>t</name><value><a<b>c</a<b></value></member>" +
                scalar("after", "string", "z")),
       "v:value=x in:string=i w:/value=y r:string=a<b t:a<b=c after:string=z"},
      {"empty text", "", ""},
      {"error page", "<html><body>500 Internal Server Error</body></html>", ""},
  };
  for (const tree_case& c : cases) EXPECT_EQ(shape(parse_members(c.text)), c.expected) << c.what;
}

// Documents whose closing tags lie far ahead (every value reaches to the end of the text) are read
// as the algorithm defines them, each value ending at the first closing tag of its type.
TEST(xml_parse, far_closing_tags) {
  // The only closing string tag stands at the very end, so all three values run up to it. Reading
  // still resumes after the nearest closing value tag, which is why m1 and m2 are found as members
  // of their own although they also lie inside m0's value.
  std::string text;
  for (int i = 0; i < 3; ++i)
    text += "<member><name>m" + std::to_string(i) + "</name><value><string></value>";
  text += "tail</string>";
  const member root = parse_members(text);
  ASSERT_EQ(root.children().size(), 3u);
  EXPECT_EQ(root.value_of("m0"),
            "</value><member><name>m1</name><value><string></value><member>"
            "<name>m2</name><value><string></value>tail");
  EXPECT_EQ(root.value_of("m2"), "</value>tail");

  // A document that names more type elements than XML-RPC has ends the reading there.
  std::string types;
  // The 40 members have 40 different type names, t0 to t39. The first 32 are kept and the reading
  // ends at the next new name.
  for (int i = 0; i < 40; ++i) types += scalar("n", "t" + std::to_string(i), "v");
  EXPECT_EQ(parse_members(types).children().size(), 32u);
}

// A document that does not close ends the reading with the members completed before it, and the
// reader tells where it ended early: at the innermost member that does not close, or at the
// text's end when the members close but no "</methodResponse>" follows them.
TEST(xml_parse, malformed_documents_keep_what_was_complete) {
  // Every case starts from this complete member, so a result without ok:string=1 would show that a
  // later error had cost earlier data.
  const std::string good = scalar("ok", "string", "1");
  const std::string struct_open = "<member><name>s</name><value><struct>";
  // Stands in the table for a size that is known only once the text is built. No offset in these
  // short texts comes near it, so it cannot be taken for a real one.
  constexpr std::size_t text_end = std::string::npos - 1;
  struct malformed_case {
    const char* what;
    std::string text;
    const char* expected;
    std::size_t cut_at;  // text_end: the text's size
  };
  // Offsets point to the start of the member that fails. With the broken member inside a closed
  // struct, that is after good (65 characters), struct_open (37) and good again: 2 * 65 + 37 =
  // 167. The struct stays with its complete member, but the good member behind it is no longer
  // read. A self-closing <string/> fails because its type has no closing tag, while an empty type
  // name is accepted.
  const malformed_case cases[] = {
      {"name without its end", good + "<member><name>broken", "ok:string=1", good.size()},
      {"no value element", good + "<member><name>n</name></member>", "ok:string=1", good.size()},
      {"type element not closed", good + "<member><name>n</name><value><string", "ok:string=1",
       good.size()},
      {"value without its closing tag", good + "<member><name>n</name><value><string>v</value>",
       "ok:string=1", good.size()},
      {"value element not closed", good + "<member><name>n</name><value><string>v</string>",
       "ok:string=1", good.size()},
      {"struct without its end", good + struct_open + good, "ok:string=1", good.size()},
      {"struct closed, member inside broken",
       good + struct_open + good + "<member><name>x</name></struct></value></member>" + good,
       "ok:string=1 s:struct{ok:string=1}", 2 * good.size() + struct_open.size()},
      {"type name empty", good + "<member><name>n</name><value><>v</></value></member>" + good,
       "ok:string=1 n:=v ok:string=1", text_end},
      {"self-closing type", good + "<member><name>n</name><value><string/></value></member>" + good,
       "ok:string=1", good.size()},
      {"answer cut inside its list",
       response(good + strukt("server_list_data", strukt("1001", good))).substr(0, 200),
       "ok:string=1", response(good).find(good) + good.size()},
      {"answer without its closing tag",
       response(good + good).substr(0, response(good + good).rfind("</methodResponse>")),
       "ok:string=1 ok:string=1", text_end},
  };
  for (const malformed_case& c : cases) {
    EXPECT_EQ(shape(parse_members(c.text)), c.expected) << c.what;
    // Both entry points read the same text: parse_members gives only the tree,
    // read_answer_document also where the reading stopped.
    const answer_document document = read_answer_document(c.text);
    EXPECT_FALSE(document.whole()) << c.what;
    EXPECT_EQ(document.cut_at, c.cut_at == text_end ? c.text.size() : c.cut_at) << c.what;
  }
  // The same members in a whole answer, line ends after it or not.
  for (const std::string& whole : {response(good), response(good) + "\r\n", response("")}) {
    const answer_document document = read_answer_document(whole);
    EXPECT_TRUE(document.whole()) << whole;
    EXPECT_EQ(shape(document.root), shape(parse_members(whole))) << whole;
  }
}

TEST(xml_parse, deep_nesting_ends_the_reading_instead_of_the_stack) {
  std::string open;
  std::string close;
  // Opening and closing tags are added in pairs, so the document is well formed and only its depth
  // of 5000 structs can end the reading.
  for (int i = 0; i < 5000; ++i) {
    open += "<member><name>n</name><value><struct>";
    close += "</struct></value></member>";
  }
  const std::string text = scalar("first", "string", "1") + open + close;
  const member root = parse_members(text);
  // How many of the nested members are kept is left open. What must hold is that the call returns
  // and that the member read before the nesting is still there.
  ASSERT_GE(root.children().size(), 1u);
  EXPECT_EQ(root.children()[0].name(), "first");
}

// Names are looked up by their decoded text; references are decoded only where that can make
// the names equal, so the cases put references, text that only looks like one, and names of
// the same length side by side.
TEST(xml_parse, names_with_references_are_looked_up_decoded) {
  // The raw name goes into the XML, the other is what a caller asks for.
  struct name_case {
    const char* raw;
    const char* looked_up;
    bool equal;
  };
  // A name written a&amp;b is found as a&b but not under its raw spelling. The pair &lt;&gt; and
  // <? has equal decoded lengths and the same first character, so only a comparison up to the last
  // character tells them apart.
  const name_case cases[] = {
      {"plain", "plain", true},    {"plain", "plai", false},       {"plain", "plainer", false},
      {"a&amp;b", "a&b", true},    {"a&amp;b", "a&amp;b", false},  {"&amp;", "&", true},
      {"a&b", "a&b", true},  // no reference: stays as it is
      {"a&zz;", "a&zz;", true},    {"x&#252;", "x\xc3\xbc", true}, {"&#128;", "\xe2\x82\xac", true},
      {"&#128;", "&#128;", false}, {"&lt;&gt;", "<>", true},       {"&lt;&gt;", "<?", false},
  };
  for (const name_case& c : cases) {
    const std::string text = scalar(c.raw, "string", "v");
    const member root = parse_members(text);
    ASSERT_EQ(root.children().size(), 1u) << c.raw;
    // is_named and value_of have to agree. A failed lookup gives an empty string, so the member's
    // value must not be empty for this to show a difference.
    EXPECT_EQ(root.children()[0].is_named(c.looked_up), c.equal) << c.raw << " / " << c.looked_up;
    EXPECT_EQ(root.value_of(c.looked_up), c.equal ? "v" : "") << c.raw << " / " << c.looked_up;
  }
}

TEST(xml_parse, start_position_and_lookups) {
  // Two members named id and two named node, with different contents, show which of two equal
  // names a lookup picks.
  const std::string text = scalar("skip", "string", "0") + scalar("id", "string", "1") +
                           strukt("node", scalar("x", "string", "a")) +
                           scalar("id", "string", "2") + strukt("node", scalar("x", "string", "b"));
  const member from_start = parse_members(text);
  EXPECT_EQ(from_start.children().size(), 5u);
  EXPECT_EQ(from_start.value_of("id"), "2");  // the last of two counts
  // The rule of the last one holds for structs as well: x comes from the second node.
  EXPECT_EQ(from_start.child_of("node").value_of("x"), "b");
  EXPECT_EQ(from_start.value_of("missing"), "");
  // Names are compared with their case, so ID does not find id.
  EXPECT_EQ(from_start.value_of("ID"), "");
  // A missing child comes back as an empty member, not as an error, so lookups can be chained
  // without a check at each step, as the next lines do.
  const member& none = from_start.child_of("missing");
  EXPECT_TRUE(none.name().empty() && none.type().empty() && none.children().empty());
  EXPECT_EQ(none.child_of("deeper").value_of("x"), "");
  EXPECT_EQ(from_start.child_of("id").children().size(), 0u);

  // Starting right behind the first member leaves four of the five. A start at the end of the
  // text, or 10 past it, gives an empty tree.
  EXPECT_EQ(parse_members(text, scalar("skip", "string", "0").size()).children().size(), 4u);
  EXPECT_EQ(parse_members(text, text.size()).children().size(), 0u);
  EXPECT_EQ(parse_members(text, text.size() + 10).children().size(), 0u);
}

// Here the first match in the text wins, even inside a struct, while value_of looks only at one
// level and takes the last. So status gives deep rather than 100, and dup gives first where the
// tree gives second.
TEST(xml_parse, raw_member_value_takes_the_first_match_at_any_depth) {
  api_client api;
  api.answer_body = response(strukt("outer", scalar("status", "string", "deep")) +
                             scalar("status", "string", "100") + scalar("dup", "string", "first") +
                             scalar("dup", "string", "second") +
                             scalar("amp", "string", "&amp;lt;") + scalar("n", "i4", "7"));
  EXPECT_EQ(api.raw_member_value("status"), "deep");
  EXPECT_EQ(api.raw_member_value("dup"), "first");
  EXPECT_EQ(parse_members(api.answer_body).value_of("dup"), "second");
  // Decoded exactly once: &amp;lt; becomes &lt; and must not go on to become <.
  EXPECT_EQ(api.raw_member_value("amp"), "&lt;");
  EXPECT_EQ(api.raw_member_value("n"), "7");
  EXPECT_EQ(api.raw_member_value("missing"), "");

  // The name matches, but the value has no closing tag, and in the second text even the type tag
  // is open. Both give an empty string instead of the part that is there.
  api.answer_body = "<member><name>status</name><value><string>100";
  EXPECT_EQ(api.raw_member_value("status"), "");
  api.answer_body = "<member><name>status</name><value><string";
  EXPECT_EQ(api.raw_member_value("status"), "");
}

// The debug calls succeed only on exactly "100".
TEST(xml_parse, status_must_be_exactly_100) {
  // The comparison is on text, not on a number: 0100 and a 100 with a blank behind it would both
  // pass as numbers.
  const std::pair<const char*, bool> cases[] = {
      {"100", true}, {"100 ", false}, {"0100", false}, {"", false}};
  for (const auto& [status, success] : cases) {
    api_client api;
    api.answer_body = response(scalar("status", "string", status));
    EXPECT_EQ(api.raw_member_value("status") == "100", success) << '"' << status << '"';
  }
}

// The reader reports the fault it found and writes nothing; a fault is a non-empty faultString.
TEST(xml_parse, find_fault_reports_the_fault_members) {
  // Catches the tool's output for the whole test, so the comparison with an empty string near the
  // end shows that neither finding nor reading a fault printed anything.
  std::ostringstream out;
  set_tool_out(&out);
  const std::string fault_text =
      scalar("faultCode", "int", "4") + scalar("faultString", "string", "Bad &amp; worse");
  const std::optional<api_fault> fault = find_fault(parse_members(fault_text));
  // The fields below are read through the optional, so the test must stop here when it is empty.
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->message, "Bad & worse");
  EXPECT_EQ(fault->code, "4");
  EXPECT_EQ(fault->code_type, "int");

  // Neither a status other than 100 nor a faultString member that is empty counts as a fault.
  const std::string no_fault =
      response(scalar("status", "string", "300") + scalar("faultString", "string", ""));
  EXPECT_FALSE(find_fault(parse_members(no_fault)));
  EXPECT_FALSE(find_fault(parse_members("")));
  // Without a faultCode the code and its type are empty.
  const api_fault no_code = read_fault(parse_members(scalar("faultString", "string", "x")));
  // A missing code is no error for read_fault: the message alone is enough, and both code fields
  // stay empty.
  EXPECT_EQ(no_code.code, "");
  EXPECT_EQ(no_code.code_type, "");
  EXPECT_EQ(out.str(), "");
  set_tool_out(nullptr);
}

TEST(xml_parse, decode_references) {
  // Decimal references from 0 to 255 are decoded, but only without leading zeros: &#65; gives A,
  // while &#065;, &#256; and the hexadecimal &#x41; stay as written. Code 128 becomes the euro
  // sign, as in Windows-1252, not the control character Unicode has there. The length 3 is given
  // explicitly because &#0; yields a NUL, at which a plain literal would end. Unknown, unfinished
  // or upper-case references pass through unchanged.
  const std::pair<std::string, std::string> cases[] = {
      {"&amp;&apos;&lt;&gt;&quot;", "&'<>\""},
      {"&amp;lt;", "&lt;"},
      {"&#65;&#0;&#127;", std::string("A\0\x7F", 3)},
      {"&#252;", "\xC3\xBC"},                    // ü, written in UTF-8 like the rest of the answer
      {"&#128;&#255;", "\xE2\x82\xAC\xC3\xBF"},  // euro sign, ÿ
      {"&#256;&#065;&#x41;&#;&#12a;", "&#256;&#065;&#x41;&#;&#12a;"},
      {"&nbsp;&AMP;&amp", "&nbsp;&AMP;&amp"},
      {"&#1234;", "&#1234;"},
      {"a & b &", "a & b &"},
      {"&#6", "&#6"},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(decode_references(text), expected) << text;
}

}  // namespace
