/*
 * Compares the XML-RPC request built by api_client with whole expected texts. A test fills the
 * client's fields, adds parameters through add_param, then builds the body and after it the head,
 * which states the body's length. The expected documents come from two local helpers that take
 * text already escaped, so the client's own escaping is never checked against itself. The last
 * test lets the debug calls do that setup and reads the fields they leave behind.
 */
#include <gtest/gtest.h>

#include "tarncli/xmlrpc/api_client.h"

namespace {

// The fixed lines of every request document; the call's own members go between them.
std::string document(const std::string& method, const std::string& login,
                     const std::string& password, const std::string& members = {}) {
  // All arguments go in verbatim, so callers pass credentials and members in their escaped form.
  // Each line ends in CR LF, and those bytes count towards the Content-Length checked further
  // down.
  return "<?xml version=\"1.0\"?>\r\n"
         "<methodCall>\r\n"
         "<methodName>" +
         method +
         "</methodName>\r\n"
         "<params>\r\n"
         "<param>\r\n"
         "<value><struct>\r\n"
         "<member><name>login</name>\r\n"
         "<value><string>" +
         login +
         "</string></value>\r\n"
         "</member>\r\n"
         "<member><name>password</name>\r\n"
         "<value><string>" +
         password +
         "</string></value>\r\n"
         "</member>\r\n" +
         members +
         "</struct></value>\r\n"
         "</param>\r\n"
         "</params>\r\n"
         "</methodCall>\r\n";
}

// One member takes three lines. The name must come lower-cased and the value escaped, as the
// client is expected to write them.
std::string string_member(const std::string& name, const std::string& value) {
  return "<member><name>" + name + "</name>\r\n<value><string>" + value +
         "</string></value>\r\n</member>\r\n";
}

TEST(request, escape_text) {
  // An ampersand is escaped even where it already begins an entity, so escaping twice changes the
  // text: "&amp;" becomes "&amp;amp;". Quotes stay because the values stand in element content,
  // not in attributes.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"a<b>&c", "a&lt;b&gt;&amp;c"},
      {"&amp;", "&amp;amp;"},
      {"\"quote' stays", "\"quote' stays"},
      {"<<>>", "&lt;&lt;&gt;&gt;"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(escape_text(text), expected) << text;
}

TEST(request, documents_byte_for_byte) {
  struct body_case {
    const char* what;
    std::string login;
    std::string password;
    std::vector<std::pair<std::string, std::string>> params;
    std::string expected;
  };
  // In the repeated-name case srv_id=1, graph_mode=day, srv_id=2 must give srv_id=2 followed by
  // graph_mode=day: the later value moves into the first slot.
  const body_case cases[] = {
      {"no parameters: the sixteen fixed lines", "demo", "pw", {}, document("m", "demo", "pw")},
      {"empty credentials still sent", "", "", {}, document("m", "", "")},
      {"credentials escaped", "a&b", "<p>", {}, document("m", "a&amp;b", "&lt;p&gt;")},
      {"numbers go as strings, names lower-cased, values escaped",
       "demo",
       "pw",
       {{"SRV_ID", "4711"}, {"ticket_content", "1 < 2 & 3 > 2"}},
       document("m", "demo", "pw",
                string_member("srv_id", "4711") +
                    string_member("ticket_content", "1 &lt; 2 &amp; 3 &gt; 2"))},
      {"repeated name keeps the first position with the later value",
       "demo",
       "pw",
       {{"srv_id", "1"}, {"graph_mode", "day"}, {"srv_id", "2"}},
       document("m", "demo", "pw",
                string_member("srv_id", "2") + string_member("graph_mode", "day"))},
      {"empty value sent as an empty string",
       "demo",
       "pw",
       {{"ticket_status", ""}},
       document("m", "demo", "pw", string_member("ticket_status", ""))},
  };
  for (const body_case& c : cases) {
    // A new client for each case, since parameters collect in the client and would leak into the
    // next document.
    api_client api;
    api.method_name = "m";
    api.login = c.login;
    api.password = c.password;
    for (const auto& [name, value] : c.params) api.add_param(name, value);
    api.build_request_body();
    EXPECT_EQ(api.request_body, c.expected) << c.what;
  }
}

TEST(request, add_param_reports_replacement_and_writes_the_stored_type) {
  api_client api;
  // The result tells whether an existing parameter was replaced. Names match without regard to
  // case, so "Srv_Id" replaces "srv_id" and the count stays at one.
  EXPECT_FALSE(api.add_param("srv_id", "1"));
  EXPECT_TRUE(api.add_param("Srv_Id", "2"));
  // Stops the test here on a wrong count, as the lines below index into the vector.
  ASSERT_EQ(api.params.size(), 1u);
  EXPECT_EQ(api.params[0].value, "2");
  EXPECT_EQ(api.params[0].type, "string");

  // A type set by hand does not survive a replacement: add_param puts it back to "string".
  api.params[0].type = "int";
  EXPECT_TRUE(api.add_param("srv_id", "3"));
  EXPECT_EQ(api.params[0].type, "string");
  // Pushed past add_param to keep its own type, which the body then uses as the element name
  // around the value.
  api.params.push_back({"flag", "1", "boolean"});
  api.method_name = "m";
  api.build_request_body();
  EXPECT_NE(
      api.request_body.find("<member><name>flag</name>\r\n<value><boolean>1</boolean></value>\r\n"),
      std::string::npos);
}

TEST(request, head_carries_host_as_configured_and_the_body_length_in_bytes) {
  api_client api;
  api.method_name = "support.create_ticket";
  api.path = "/_dev/index.pl";
  api.host = "localhost:8443";
  api.user_agent = "laz_unt_vantel_api/r1";
  api.login = "demo";
  api.password = "pw";
  api.add_param("ticket_subject", "Grüße");  // two two-byte characters
  api.build_request_body();
  api.build_request_head();
  // std::string::size counts bytes, so with two-byte characters "Grüße" adds 7 to the length, not
  // 5.
  const std::size_t length =
      document("support.create_ticket", "demo", "pw", string_member("ticket_subject", "Grüße"))
          .size();
  EXPECT_EQ(api.request_body.size(), length);
  EXPECT_EQ(api.request_head,
            "POST /_dev/index.pl HTTP/1.1\r\n"
            "HOST: localhost:8443\r\n"
            "User-Agent: laz_unt_vantel_api/r1\r\n"
            "Content-Length: " +
                std::to_string(length) +
                "\r\n"
                "Content-Type: text/xml\r\n"
                "\r\n");
}

}  // namespace

namespace {

// Without a server the debug calls give false, but they still set up the client for the command
// that follows.
TEST(request, debug_calls_set_up_the_client) {
  api_client api;
  // The empty first argument leaves no server to reach, hence false. The request is still built,
  // so request_text holds head and body while both answer parts stay empty.
  EXPECT_FALSE(
      api.debug_check_auth("", "/index.pl", "demo", "pw", "Quellar_Tarnwick", "0.6.3_20121026"));
  EXPECT_EQ(api.user_agent, "laz_unt_vantel_api/r1");
  EXPECT_EQ(api.timeout_ms, 5000);
  EXPECT_EQ(api.path, "/index.pl");
  EXPECT_EQ(api.login, "demo");
  EXPECT_EQ(api.password, "pw");
  EXPECT_EQ(api.method_name, "debug.check_auth");
  ASSERT_EQ(api.params.size(), 2u);
  EXPECT_EQ(api.params[0].name, "client_name");
  EXPECT_EQ(api.params[0].value, "Quellar_Tarnwick");
  EXPECT_EQ(api.params[1].name, "client_version");
  EXPECT_EQ(api.request_text, api.request_head + api.request_body);
  EXPECT_TRUE(api.answer_head.empty());
  EXPECT_TRUE(api.answer_body.empty());

  // A second client, so that the empty parameter list shows that this call adds none, not that old
  // ones were cleared.
  api_client plain;
  EXPECT_FALSE(plain.debug_get_api_version("", "/index.pl", "demo", "pw"));
  EXPECT_EQ(plain.method_name, "debug.get_api_version");
  EXPECT_TRUE(plain.params.empty());
}

}  // namespace
