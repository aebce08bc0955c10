// The API client's exchange against the provider sandbox over real TLS: verification refuses
// before anything is sent, and answers are read by their framing, without waiting for silence.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "common/endpoints.h"
#include "support/canned_tls_server.h"
#include "support/run_tool.h"
#include "support/sandbox.h"
#include "tarncli/net/tls_exchange.h"
#include "tarncli/xmlrpc/api_client.h"
#include "tarncli/xmlrpc/xml_parse.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

class exchange_test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { sandbox_ = std::make_unique<sandbox_process>(); }
  static void TearDownTestSuite() {
    sandbox_.reset();
    use_endpoints(endpoint_settings{});
  }
  void SetUp() override {
    sandbox_->reset();
    use_endpoints(load_endpoints(sandbox_->endpoints_path()));
  }

  static std::string host() { return "localhost:" + std::to_string(sandbox_->api_port()); }

  // debug.get_api_version with the demo account, timed.
  static bool call(api_client& api, const std::string& on_host, long long& elapsed_ms) {
    const auto start = clock_type::now();
    const bool ok = api.debug_get_api_version(on_host, "/index.pl", "demo", "demo");
    elapsed_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - start).count();
    return ok;
  }

  static std::unique_ptr<sandbox_process> sandbox_;
};

std::unique_ptr<sandbox_process> exchange_test::sandbox_;

// The sandbox keeps connections open; with plain Content-Length or chunked bodies the call ends
// as soon as the answer is complete, far below the five seconds of one wait.
TEST_F(exchange_test, verified_call_is_read_whole_without_waiting_for_silence) {
  struct answer_case {
    const char* what;
    const char* chunked;
    std::string on_host;
  };
  const answer_case cases[] = {
      {"host name, Content-Length", "0", host()},
      {"host name, chunked", "1", host()},
      {"IP address, Content-Length", "0", "127.0.0.1:" + std::to_string(sandbox_->api_port())},
  };
  std::string plain_body;
  for (const answer_case& c : cases) {
    sandbox_->set_switch("chunked", c.chunked);
    sandbox_->clear_calls();
    api_client api;
    long long ms = 0;
    EXPECT_TRUE(call(api, c.on_host, ms)) << c.what << "\n" << api.answer_head << api.answer_body;
    EXPECT_LT(ms, 2000) << c.what;
    EXPECT_TRUE(api.answer_complete) << c.what;
    EXPECT_TRUE(api.answer_head.starts_with("HTTP/1.1 200")) << c.what;
    EXPECT_TRUE(api.answer_head.ends_with("\r\n\r\n")) << c.what;
    EXPECT_TRUE(api.answer_body.starts_with("<?xml")) << c.what;
    EXPECT_TRUE(api.answer_body.find("</methodResponse>") != std::string::npos) << c.what;
    if (plain_body.empty()) plain_body = api.answer_body;
    EXPECT_EQ(api.answer_body, plain_body) << c.what;

    const std::vector<sandbox_call> calls = sandbox_->calls();
    ASSERT_EQ(calls.size(), 1u) << c.what;
    EXPECT_EQ(calls[0].method, "debug.get_api_version");
    ASSERT_EQ(calls[0].params.size(), 2u);
    EXPECT_EQ(calls[0].params[0], (std::pair<std::string, std::string>{"login", "demo"}));
  }
}

// Each failure of the connection or its verification sends nothing, so the password never reaches
// a peer that is not the API server, and leaves an empty answer.
TEST_F(exchange_test, unverified_or_unreachable_servers_get_nothing) {
  struct refusal_case {
    const char* what;
    std::string on_host;
    bool drop_ca_file;
    const char* wrong_host_cert;
  };
  const refusal_case cases[] = {
      {"certificate for another name", host(), false, "1"},
      {"unknown certificate authority", host(), true, "0"},
      {"name the certificate does not carry", "127.0.0.2:" + std::to_string(sandbox_->api_port()),
       false, "0"},
      {"nothing listening", "localhost:" + std::to_string(closed_port()), false, "0"},
      {"no host", "", false, "0"},
  };
  for (const refusal_case& c : cases) {
    endpoint_settings settings = load_endpoints(sandbox_->endpoints_path());
    if (c.drop_ca_file) settings.ca_file.clear();
    use_endpoints(settings);
    sandbox_->set_switch("wrong_host_cert", c.wrong_host_cert);
    sandbox_->clear_calls();

    api_client api;
    long long ms = 0;
    EXPECT_FALSE(call(api, c.on_host, ms)) << c.what;
    EXPECT_EQ(api.answer_head, "") << c.what;
    EXPECT_EQ(api.answer_body, "") << c.what;
    EXPECT_TRUE(sandbox_->calls().empty()) << c.what;
  }
}

// The login check and the command's call of one run go to the same server: the second connection
// resumes the verified session of the first. Another server name gets a full handshake, and a
// server that cannot take the session up is verified anew (and refused when it fails).
TEST_F(exchange_test, later_calls_to_the_same_server_resume_the_verified_session) {
  api_client api;
  api.host = host();
  api.path = "/index.pl";
  api.login = "demo";
  api.password = "demo";
  api.method_name = "debug.get_api_version";
  api.build_request_body();
  api.build_request_head();
  const std::string request = api.request_head + api.request_body;

  const http_answer first = exchange_over_tls(host(), request, 5000);
  ASSERT_TRUE(first.head.starts_with("HTTP/1.1 200")) << first.head;
  const http_answer second = exchange_over_tls(host(), request, 5000);
  ASSERT_TRUE(second.head.starts_with("HTTP/1.1 200")) << second.head;
  EXPECT_TRUE(second.resumed);
  EXPECT_EQ(second.body, first.body);

  const std::string by_address = "127.0.0.1:" + std::to_string(sandbox_->api_port());
  const http_answer other = exchange_over_tls(by_address, request, 5000);
  ASSERT_TRUE(other.head.starts_with("HTTP/1.1 200")) << other.head;
  EXPECT_FALSE(other.resumed);

  ASSERT_FALSE(
      exchange_over_tls(host(), request, 5000).head.empty());  // session for the name again
  sandbox_->set_switch("wrong_host_cert", "1");
  sandbox_->clear_calls();
  const http_answer refused = exchange_over_tls(host(), request, 5000);
  EXPECT_EQ(refused.head, "");
  EXPECT_TRUE(sandbox_->calls().empty());
}

TEST_F(exchange_test, broken_or_silent_servers_end_the_read_with_what_arrived) {
  sandbox_->set_switch("close_halfway", "1");
  api_client api;
  long long ms = 0;
  call(api, host(), ms);
  EXPECT_LT(ms, 2000);
  EXPECT_FALSE(api.answer_complete);
  EXPECT_TRUE(api.answer_head.starts_with("HTTP/1.1 200"));
  EXPECT_FALSE(api.answer_body.empty());
  EXPECT_EQ(api.answer_body.find("</methodResponse>"), std::string::npos);

  sandbox_->set_switch("close_halfway", "0");
  sandbox_->set_switch("slow_ms", "1500");
  api_client silent;
  silent.user_agent = "laz_unt_vantel_api/r1";
  silent.host = host();
  silent.path = "/index.pl";
  silent.method_name = "debug.get_api_version";
  silent.timeout_ms = 300;
  const auto start = clock_type::now();
  silent.send_request();
  const auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - start).count();
  EXPECT_EQ(silent.answer_body, "");
  EXPECT_FALSE(silent.answer_complete);
  EXPECT_LT(waited, 1400);
}

// An exchange whose time is up before the name is resolved sends nothing and ends at once.
TEST_F(exchange_test, no_time_left_sends_nothing) {
  sandbox_->clear_calls();
  const auto start = clock_type::now();
  const http_answer answer =
      exchange_over_tls(host(), "GET / HTTP/1.1\r\n\r\n", 5000, std::chrono::milliseconds(0));
  EXPECT_FALSE(answer.complete);
  EXPECT_EQ(answer.head, "");
  EXPECT_LT(clock_type::now() - start, std::chrono::seconds(1));
  EXPECT_TRUE(sandbox_->calls().empty());
}

// A server that keeps every read short of the wait but never finishes is cut off when the
// exchange's time is up, whatever the wait of one read.
TEST_F(exchange_test, whole_exchange_ends_when_its_time_is_up) {
  const std::string state = fs::path(sandbox_->endpoints_path()).parent_path().string();
  canned_tls_server dripping(state + "/server.pem", state + "/server-key.pem");
  dripping.answer_raw(
      "GET /", {{.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 200\r\n\r\n" + std::string(200, 'x'),
                 .drip_ms = 100}});
  const auto start = clock_type::now();
  const http_answer answer =
      exchange_over_tls("localhost:" + std::to_string(dripping.port()), "GET / HTTP/1.1\r\n\r\n",
                        5000, std::chrono::milliseconds(1500));
  const auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - start).count();
  EXPECT_FALSE(answer.complete);
  EXPECT_GE(waited, 1400);
  EXPECT_LT(waited, 3000);
  EXPECT_EQ(dripping.requests(), 1);
}

// An error page is read like any answer; the reader finds no members in it.
TEST_F(exchange_test, error_page_is_read_as_an_answer_without_members) {
  sandbox_->set_switch("http500", "1");
  api_client api;
  long long ms = 0;
  EXPECT_FALSE(call(api, host(), ms));
  EXPECT_TRUE(api.answer_head.starts_with("HTTP/1.1 500"));
  EXPECT_FALSE(api.answer_body.empty());
  EXPECT_TRUE(parse_members(api.answer_body).children().empty());
}

// Answers arrive in Windows-1252; the body is handed on in UTF-8.
TEST_F(exchange_test, answer_body_is_converted_to_utf8) {
  sandbox_->set_canned(
      "server.list_servers",
      "<?xml version=\"1.0\" "
      "encoding=\"ISO-8859-1\"?><methodResponse><params><param><value><struct>"
      "<member><name>status</name><value><string>100</string></value></member>"
      "<member><name>text</name><value><string>M\xFCller \x80 &#252;</string></value></member>"
      "</struct></value></param></params></methodResponse>");
  api_client api;
  long long ms = 0;
  ASSERT_TRUE(call(api, host(), ms));
  api.method_name = "server.list_servers";
  api.send_request();
  const member root = parse_members(api.answer_body);
  EXPECT_EQ(root.value_of("status"), "100");
  EXPECT_EQ(root.value_of("text"), "M\xC3\xBCller \xE2\x82\xAC \xC3\xBC");
}

}  // namespace
