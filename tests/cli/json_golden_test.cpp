// tarncli 'output' => 'json' against the provider sandbox: one golden document per command area,
// byte for byte and through a strict JSON parser, the same request as the text form sends, the
// traffic graph's file, and a long list.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "cli/golden_run.h"
#include "cli/json_check.h"

namespace {

using namespace answer;

// Ends with a semicolon like every pair of the options string, so it can be appended after another
// pair, as the traffic graph test does after 'output_file'.
const std::string json_option = "'output'=>'json';";

// Members of types the text helpers do not write.
std::string raw(std::string_view name, std::string_view value_xml) {
  // Both arguments go in unescaped, so value_xml has to be a complete element such as "<nil/>" or
  // "<double>0.75</double>".
  return "<member><name>" + std::string(name) + "</name><value>" + std::string(value_xml) +
         "</value></member>";
}

// One canned exchange: the sandbox gives `answer` to `command`, and the JSON run has to write
// `expected`.
struct json_case {
  std::string what;
  std::string command;
  std::string params;
  std::string answer;
  std::string expected;  // the document, without its LF
};

// Expected texts switch between raw and ordinary literals because a raw literal does not process
// escapes, and the UTF-8 bytes need them: \xFC in the answer becomes \xC3\xBC, \x80 becomes
// \xE2\x82\xAC. The break after "\xFC" matters too: a hex escape takes in every hex digit that
// follows, so joined to "ber" it would swallow the b and the e. In the first case the second
// srv_name replaces "old name" but stays at the first one's place, ahead of srv_main_ip.
const std::vector<json_case> area_cases = {
    {"servers: a repeated name keeps its later value in place, entities and Windows-1252 decoded, "
     "line breaks kept",
     "server.list_servers", "",
     document({str("status", "100"),
               structure("server_list_data",
                         {structure("1001", {str("order_desc",
                                                 "Root server M & \xFC"
                                                 "ber <fast>"),
                                             str("srv_id", "4711"), str("srv_name", "old name"),
                                             str("srv_main_ip", "192.0.2.10"),
                                             str("srv_name", "alpha.example")}),
                          structure("1002", {str("order_desc", "two\r\nlines \"quoted\" \\ tab\t"),
                                             str("srv_id", "4712")})})}),
     R"({"status":"100","server_list_data":{"1001":{"order_desc":"Root server M & )"
     "\xC3\xBC"
     R"(ber <fast>","srv_id":"4711","srv_name":"alpha.example","srv_main_ip":"192.0.2.10"},)"
     R"("1002":{"order_desc":"two\r\nlines \"quoted\" \\ tab\t","srv_id":"4712"}}})"},
    {"servers: live status with numbers, flags and nil", "server.get_server_status",
     "'srv_id'=>'4711';",
     document({str("status", "100"),
               structure("server_on", {raw("value", "<boolean>1</boolean>"),
                                       raw("since",
                                           "<dateTime.iso8601>20121026T10:00:00"
                                           "</dateTime.iso8601>")}),
               structure("server_load", {raw("load", "<double>0.75</double>"), i4("cores", 4),
                                         raw("note", "<nil/>")})}),
     R"({"status":"100","server_on":{"value":true,"since":"20121026T10:00:00"},)"
     R"("server_load":{"load":0.75,"cores":4,"note":null}})"},
    {"server changes: OS images with an array and an empty struct", "server.get_possible_os_images",
     "'srv_id'=>'4711';",
     document({str("status", "100"),
               structure("os_images_asoc_array",
                         {structure("33", {str("os_name", "Debian 6"), i4("os_is_64bit", 1),
                                           raw("os_raidlevels",
                                               "<array><data><value><i4>0</i4></value><value><i4>1"
                                               "</i4></value></data></array>")}),
                          structure("34", {})})}),
     R"({"status":"100","os_images_asoc_array":{"33":{"os_name":"Debian 6","os_is_64bit":1,)"
     R"("os_raidlevels":[0,1]},"34":{}}})"},
    {"server changes: reverse entry set", "server.ipv6addr_set_reverse",
     "'srv_id'=>'4711';'ipv6_address'=>'2001:db8::10';'reverse_entry'=>'host.example';",
     document({str("status", "100"), str("ipv6_address", "2001:db8::10"),
               str("reverse_entry", "host.example")}),
     R"({"status":"100","ipv6_address":"2001:db8::10","reverse_entry":"host.example"})"},
    {"domains: DNS records, a TXT value with quotes and references",
     "domain.dns_get_active_records", "'domain_id'=>'8801';",
     document(
         {str("status", "100"),
          structure("dns_records", {structure("501", {str("dns_record_type", "TXT"),
                                                      str("dns_record_value", "\"v=spf1 a -all\""),
                                                      i4("dns_record_ttl", 3600)}),
                                    structure("502", {str("dns_record_type", "MX"),
                                                      str("dns_record_value", "mx.example"),
                                                      i4("dns_record_prio", 10)})})}),
     R"({"status":"100","dns_records":{"501":{"dns_record_type":"TXT","dns_record_value":)"
     R"("\"v=spf1 a -all\"","dns_record_ttl":3600},"502":{"dns_record_type":"MX",)"
     R"("dns_record_value":"mx.example","dns_record_prio":10}}})"},
    {"redirects: an empty list and empty values", "domain.redirect_get_active_records",
     "'domain_id'=>'8801';",
     document({str("status", "100"), structure("redirects", {}), str("note", "")}),
     R"({"status":"100","redirects":{},"note":""})"},
    {"redirects: a record created", "domain.redirect_create_record",
     "'domain_id'=>'8801';'redirect_record_type'=>'header';'redirect_record_location'=>'https://"
     "example.org/';",
     document({str("status", "100"), str("redirect_record_id", "77")}),
     R"({"status":"100","redirect_record_id":"77"})"},
    {"tickets: in the answer's order, dates as given (also one the text layout cannot sort by)",
     "support.get_customer_ticket_data", "'ticket_limit'=>'10';'ticket_status'=>'open';",
     document(
         {str("status", "100"),
          structure(
              "tickets",
              {structure("100", {str("subject", "older"), str("created", "2012-10-01 10:00:00")}),
               structure("101", {str("subject", "Preis: 5 \x80"), str("created", "31.02.x")})})}),
     R"({"status":"100","tickets":{"100":{"subject":"older","created":"2012-10-01 10:00:00"},)"
     R"("101":{"subject":"Preis: 5 )"
     "\xE2\x82\xAC"
     R"(","created":"31.02.x"}}})"},
};

// The tests share one golden_tool, so each starts with reset() to drop the canned answers and
// calls an earlier test or case left behind.
class json_golden : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { tool = std::make_unique<golden_tool>(); }
  // Destroys the tool when the suite ends instead of leaving it to the destruction of static
  // objects at program exit.
  static void TearDownTestSuite() { tool.reset(); }
  static inline std::unique_ptr<golden_tool> tool;
};

// Runs each command twice against the same canned answer, first in text form and then as JSON, so
// that the two requests can be compared.
TEST_F(json_golden, one_document_per_command_area_and_the_same_request_as_text) {
  for (const json_case& c : area_cases) {
    SCOPED_TRACE(c.what);
    tool->reset();
    tool->set_canned(c.command, c.answer);
    (void)tool->run(c.command, c.params);
    // Must be taken before the JSON run, after which last_params() would describe that run and the
    // comparison below would compare it with itself.
    const param_list text_params = tool->last_params();
    const tool_result json = tool->run(c.command, c.params, json_option);
    EXPECT_EQ(json.exit_status, 0);
    // The byte comparison pins escapes and number spelling, which a parser would treat as equal;
    // the parser check below shows that the expected text is itself strict JSON.
    EXPECT_TRUE(same_text(c.expected + "\n", json.out));
    EXPECT_TRUE(same_json(c.expected, json.out));
    EXPECT_EQ(tool->last_method(), c.command);
    EXPECT_EQ(tool->last_params(), text_params) << "the request differs from the text form's";
  }
}

// The example of the help, the manual and the README, in Python instead of jq.
TEST_F(json_golden, the_documented_example_reads_the_server_names) {
  // No canned answer is set here, so the three names come from the sandbox's own data after the
  // reset.
  tool->reset();
  const tool_result r = tool->run("server.list_servers", "", json_option);
  EXPECT_EQ(r.exit_status, 0);
  // Uses `plain` because its objects are dicts, which the expression needs for values() and
  // e['srv_name']; in `doc` they are lists of pairs. The LF at the end of the expected text is
  // print's.
  EXPECT_EQ(python_on_json(r.out,
                           "'|'.join(e['srv_name'] for e in "
                           "plain['server_list_data'].values())"),
            "web01.sonnenschein-hosting.example|db01.sonnenschein-hosting.example|"
            "test03.sonnenschein-hosting.example\n");
}

TEST_F(json_golden, traffic_graph_writes_its_file_and_the_converted_answer) {
  std::string image;
  // 7 and 256 share no factor, so the first 256 steps already give each byte value once, NUL, CR
  // and LF included; i = 37 gives 259, which is stored as byte 3. A text-mode write or a stop at
  // NUL would therefore show in the file.
  for (int i = 0; i < 300; ++i) image += static_cast<char>(i * 7);
  // The line breaks inside the base64 text test two things at once: the decoder has to skip them
  // for the file, and the JSON string has to keep them.
  const std::string wrapped = base64_text(image, "\n");
  tool->reset();
  tool->set_canned("server.get_traffic_graph",
                   document({str("status", "100"), base64("traffic_graph", wrapped)}));
  const std::string file = tool->folder() + "/graph.png";
  const tool_result r = tool->run("server.get_traffic_graph", "'srv_id'=>'4711';'graph_mode'=>'1';",
                                  "'output_file'=>'" + file + "';" + json_option);
  EXPECT_EQ(r.exit_status, 0);
  // The document carries the base64 text as it was sent, not the image, with each LF written as
  // the two characters \n.
  std::string expected = R"({"status":"100","traffic_graph":")";
  for (char c : wrapped) expected += c == '\n' ? std::string("\\n") : std::string(1, c);
  expected += "\"}";
  EXPECT_TRUE(same_text(expected + "\n", r.out));
  // Opened in binary so that the bytes compared are exactly those on disk.
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), image);

  // A file that cannot be created: one error document, no answer's document.
  const tool_result refused =
      tool->run("server.get_traffic_graph", "'srv_id'=>'4711';",
                "'output_file'=>'" + tool->folder() + "/no/such/folder/graph.png';" + json_option);
  // The answer itself was good, yet the failed write decides the status. Since the reader accepts
  // just one document on one line, the check below also shows that the converted answer was not
  // written before the error.
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_EQ(python_on_json(refused.out, "plain['error']['message']"),
            "tarncli stopped on an unexpected failure\n");
  // The message compared above has no path in it, so this looks for the file's name in the whole
  // output.
  EXPECT_NE(refused.out.find("no/such/folder/graph.png"), std::string::npos) << refused.out;
}

// A reseller's list of 20 000 servers converts whole, in the answer's order.
TEST_F(json_golden, a_long_list_converts_whole) {
  std::vector<std::string> entries;
  // Keys run from 100000 to 119999 and names from srv0 to srv19999, so entry i has the key 100000
  // + i, and the last entry can be worked out for the check below.
  for (int i = 0; i < 20000; ++i)
    entries.push_back(structure(
        std::to_string(100000 + i),
        {str("srv_id", std::to_string(4000 + i)),
         str("srv_name", "srv" + std::to_string(i) + ".example"), str("status", "ready")}));
  tool->reset();
  tool->set_canned("server.list_servers",
                   document({str("status", "100"), structure("server_list_data", entries)}));
  const tool_result r = tool->run("server.list_servers", "", json_option);
  EXPECT_EQ(r.exit_status, 0);
  // A Python dict keeps the order of insertion, so finding key 119999 at index 19999 shows that
  // the last server sent is also the last one written. The length rules out lost or merged
  // entries, and the name shows that the last entry kept its own members.
  EXPECT_EQ(python_on_json(r.out,
                           "len(plain['server_list_data']), "
                           "list(plain['server_list_data'])[19999], "
                           "plain['server_list_data']['119999']['srv_name']"),
            "20000 119999 srv19999.example\n");
}

}  // namespace
