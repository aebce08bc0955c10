// The test fixture that runs the provider sandbox: start-up, control requests, the call log
// and stopping, checked with a plain TCP client (no TLS needed for what is checked here).

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/run_tool.h"
#include "support/sandbox.h"

namespace {

using param_list = std::vector<std::pair<std::string, std::string>>;

// A file that cannot be opened gives an empty string, not an error, so a missing file shows up as
// a failed search in the caller.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Only the TCP handshake is tried: no byte is sent, and a refused connection gives false. The
// address is IPv4 loopback, so a listener on another address does not count.
bool port_accepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

// A request as tarncli writes it (plus "Connection: close", so that s_client ends after the
// answer), sent through `openssl s_client`.
std::string call_with_openssl(const sandbox_process& sb, const std::string& method,
                              const param_list& members) {
  // The body is put together before the headers because Content-Length needs its final size.
  std::string body = "<?xml version=\"1.0\"?>\r\n<methodCall>\r\n<methodName>" + method +
                     "</methodName>\r\n<params>\r\n<param>\r\n<value><struct>\r\n";
  for (const auto& [name, value] : members) {
    // Names and values go in without XML escaping, so a caller has to write markup characters as
    // references, such as "&amp;amp;" for an ampersand.
    body.append("<member><name>").append(name).append("</name>\r\n<value><string>");
    body.append(value).append("</string></value>\r\n</member>\r\n");
  }
  body += "</struct></value>\r\n</param>\r\n</params>\r\n</methodCall>\r\n";
  std::string request =
      "POST /index.pl HTTP/1.1\r\nHOST: localhost:" + std::to_string(sb.api_port()) +
      "\r\nUser-Agent: laz_unt_vantel_api/r1\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n" + body;
  // -quiet also makes s_client ignore the end of its input; otherwise it could leave before the
  // answer arrives. With -verify_return_error a certificate that ca.pem does not vouch for ends
  // the handshake, so no answer comes back.
  tool_result r = run_program({"/usr/bin/openssl", "s_client", "-quiet", "-connect",
                               "localhost:" + std::to_string(sb.api_port()), "-CAfile",
                               sb.state_dir() + "/ca.pem", "-verify_return_error"},
                              request);
  // The output holds the HTTP status line and headers as well as the document, so callers search
  // it and do not compare it whole. The exit status is not looked at.
  return r.out;
}

TEST(sandbox_fixture, starts_with_endpoint_settings_and_stops_cleanly) {
  // Both are declared outside the block because they are needed after the sandbox object is gone.
  int api = 0;
  std::string state;
  {
    sandbox_process sb;
    api = sb.api_port();
    state = sb.state_dir();
    EXPECT_GT(sb.api_port(), 0);
    EXPECT_GT(sb.download_port(), 0);
    EXPECT_GT(sb.control_port(), 0);
    EXPECT_EQ(sb.endpoints_path(), state + "/endpoints.ini");
    const std::string ini = read_file(sb.endpoints_path());
    EXPECT_NE(ini.find("[endpoints]\n"), std::string::npos);
    // The line break in the searched text fixes the end of the port: "localhost:4000\n" is not
    // found in "localhost:40001\n".
    EXPECT_NE(ini.find("live_host = localhost:" + std::to_string(api) + "\n"), std::string::npos);
    EXPECT_NE(ini.find("devel_host = 127.0.0.1:" + std::to_string(api) + "\n"), std::string::npos);
    EXPECT_NE(ini.find("download_base = https://localhost:" + std::to_string(sb.download_port()) +
                       "/ressources/tarnwick/\n"),
              std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(state + "/ca.pem"));
    EXPECT_TRUE(std::filesystem::exists(state + "/signer-pub.pem"));
    // Seeing the port accept here gives the refusal after the block its meaning.
    EXPECT_TRUE(port_accepts(api));
  }
  // The destructor stopped the process and removed its folder.
  EXPECT_FALSE(port_accepts(api));
  EXPECT_FALSE(std::filesystem::exists(state));
}

TEST(sandbox_fixture, logs_calls_with_escapes_and_clears_them) {
  sandbox_process sb;
  // Start-up leaves nothing in the log, so the single entry found below is the call this test
  // makes.
  EXPECT_TRUE(sb.calls().empty());
  // The values hold a tab, a backslash and CR LF, which the log has to escape because tabs
  // separate its fields and a line feed ends a call, plus one XML reference.
  const std::string answer = call_with_openssl(sb, "support.create_ticket",
                                               {{"login", "demo"},
                                                {"password", "demo"},
                                                {"ticket_queue", "1"},
                                                {"ticket_subject", "tab\there &amp; back\\slash"},
                                                {"ticket_content", "line 1\r\nline 2"}});
  EXPECT_NE(answer.find("<name>ticketnumber</name>"), std::string::npos) << answer;

  const std::vector<sandbox_call> calls = sb.calls();
  // ASSERT ends the test here if the count is wrong, before calls[0] is read from an empty vector.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].method, "support.create_ticket");
  // Values are logged as sent: references decoded, CR LF kept.
  const param_list expected = {{"login", "demo"},
                               {"password", "demo"},
                               {"ticket_queue", "1"},
                               {"ticket_subject", "tab\there & back\\slash"},
                               {"ticket_content", "line 1\r\nline 2"}};
  // The vectors compare in order, so the members must also be logged in the order they were sent.
  EXPECT_EQ(calls[0].params, expected);

  sb.clear_calls();
  EXPECT_TRUE(sb.calls().empty());
}

TEST(sandbox_fixture, canned_answer_replaces_the_method_until_reset) {
  sandbox_process sb;
  const std::string canned =
      "<?xml "
      "version=\"1.0\"?><methodResponse><params><param><value><struct><member><name>status</name>"
      "<value><string>999</string></value></member></struct></value></param></params></"
      "methodResponse>";
  sb.set_canned("debug.get_api_version", canned);
  const param_list demo = {{"login", "demo"}, {"password", "demo"}};
  // The canned status 999 differs from the 100 expected after the reset, so neither answer can
  // pass for the other.
  EXPECT_NE(call_with_openssl(sb, "debug.get_api_version", demo).find(canned), std::string::npos);
  // Bad credentials still get the authentication fault, not the canned document.
  const std::string refused =
      call_with_openssl(sb, "debug.get_api_version", {{"login", "demo"}, {"password", "x"}});
  EXPECT_NE(refused.find("<int>10033</int>"), std::string::npos) << refused;

  sb.reset();
  const std::string after = call_with_openssl(sb, "debug.get_api_version", demo);
  EXPECT_NE(after.find("<string>100</string>"), std::string::npos) << after;
  // Earlier calls are no longer counted: reset() empties the log as well as dropping the canned
  // answer.
  EXPECT_EQ(sb.calls().size(), 1u);
}

TEST(sandbox_fixture, refuses_unknown_switches) {
  sandbox_process sb;
  // An accepted switch comes first, so the exceptions below cannot come from a set_switch that
  // fails on everything.
  EXPECT_NO_THROW(sb.set_switch("slow_ms", "0"));
  EXPECT_THROW(sb.set_switch("no_such_switch", "1"), std::runtime_error);
  EXPECT_THROW(sb.set_switch("keep_alive", "maybe"), std::runtime_error);
}

TEST(sandbox_fixture, start_flags_are_switches) {
  sandbox_process sb({"--version=0.7.0_20130101"});
  // The reset comes before the download on purpose: the version given at the start must survive
  // it.
  EXPECT_NO_THROW(sb.reset());
  const std::string version =
      run_program({"/usr/bin/curl", "-s", "--cacert", sb.state_dir() + "/ca.pem",
                   "https://localhost:" + std::to_string(sb.download_port()) +
                       "/ressources/tarnwick/version.txt"})
          .out;
  // curl writes only the body, so the whole output can be compared, including the CR LF that ends
  // the version.
  EXPECT_EQ(version, "0.7.0_20130101\r\n");
}

TEST(sandbox_calls_format, parses_escapes_and_empty_values) {
  // Each line is one call: the method, then name=value fields separated by real tabs. In the
  // second line "\\t" is a backslash and a t, which belongs to the value, while "\t" separates
  // fields.
  const std::vector<sandbox_call> calls = parse_sandbox_calls(
      "server.list_servers\tlogin=demo\tpassword=\n"
      "x.y\tsubject=a\\tb\\\\c\\r\\nd\tk=v=w\n");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].method, "server.list_servers");
  // "password=" gives a pair with an empty value; the field is not dropped.
  EXPECT_EQ(calls[0].params, (param_list{{"login", "demo"}, {"password", ""}}));
  // A field splits at its first equals sign, so "k=v=w" becomes k with "v=w". In the subject, the
  // two backslashes between b and c become one.
  EXPECT_EQ(calls[1].params, (param_list{{"subject", "a\tb\\c\r\nd"}, {"k", "v=w"}}));
}

}  // namespace
