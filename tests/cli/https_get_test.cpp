// The download client over real TLS: redirects against the sandbox's download server, framing
// and bounds against a canned server that answers with exactly the bytes a case gives.

#include "tarncli/net/https_get.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/endpoints.h"
#include "support/canned_tls_server.h"
#include "support/sandbox.h"

namespace {

// Tests the download client against two local TLS servers and its URL functions without any
// server. The sandbox serves this version file and can be switched to redirect; the canned server
// sends the raw bytes a case gives, including malformed ones. Both are started once for the
// fixture and shared by its tests, while the sandbox state and the endpoints are set anew before
// each test. The URL cases need no connection and so stand outside the fixture.
const std::string version_file = "/ressources/tarnwick/version.txt";

class https_get_test : public ::testing::Test {
 protected:
  // The sandbox must come first: the canned server takes its certificate and key from the state
  // folder of the sandbox.
  static void SetUpTestSuite() {
    sandbox_ = std::make_unique<sandbox_process>();
    canned_ = std::make_unique<canned_tls_server>(sandbox_->state_dir() + "/server.pem",
                                                  sandbox_->state_dir() + "/server-key.pem");
  }
  // Stops the servers in reverse order, then sets default endpoints, so that tests run later in
  // this process do not go on using those of the stopped sandbox.
  static void TearDownTestSuite() {
    canned_.reset();
    sandbox_.reset();
    use_endpoints(endpoint_settings{});
  }
  void SetUp() override {
    sandbox_->reset();
    use_endpoints(load_endpoints(sandbox_->endpoints_path()));
  }

  static std::string download_host() {
    return "localhost:" + std::to_string(sandbox_->download_port());
  }

  static std::unique_ptr<sandbox_process> sandbox_;
  static std::unique_ptr<canned_tls_server> canned_;
};

std::unique_ptr<sandbox_process> https_get_test::sandbox_;
std::unique_ptr<canned_tls_server> https_get_test::canned_;

TEST_F(https_get_test, follows_up_to_five_redirects_to_verified_https_servers_only) {
  struct redirect_case {
    const char* what;
    std::string redirect;  // the sandbox switch: <code>:<hops>[:<base>]
    bool arrives;
  };
  const std::string api = std::to_string(sandbox_->api_port());
  const std::string download = std::to_string(sandbox_->download_port());
  const redirect_case cases[] = {
      {"no redirect", "", true},
      {"301 once", "301:1", true},
      {"302 twice", "302:2", true},
      {"307 five times", "307:5", true},
      {"308 six times: one too many", "308:6", false},
      {"303 is not followed", "303:1", false},
      {"location without scheme and server", "302:1:relative", true},
      {"another server name, verified anew", "302:1:https://127.0.0.1:" + download, true},
      {"plain http", "302:1:http://localhost:" + download, false},
      {"another scheme", "302:1:ftp://localhost:" + download, false},
      {"server whose certificate names another host", "302:1:https://localhost:" + api, false},
  };
  for (const redirect_case& c : cases) {
    // The reset has to precede the switches, which belong to this row alone.
    sandbox_->reset();
    sandbox_->set_switch("wrong_host_cert", "1");  // the API port stands for a foreign server
    if (!c.redirect.empty()) sandbox_->set_switch("redirect", c.redirect);
    const std::optional<std::string> body =
        https_get_text("https://" + download_host() + version_file);
    EXPECT_EQ(body.has_value(), c.arrives) << c.what;
    // A missing body is read as empty text, so one comparison serves both outcomes. An arriving
    // body must keep its CRLF.
    EXPECT_EQ(body.value_or(""), c.arrives ? "0.6.3_20121026\r\n" : "") << c.what;
  }
}

TEST_F(https_get_test, reads_each_framing_whole_and_refuses_what_passes_a_bound) {
  // Small bounds, so that a case shows each one with a few bytes.
  const download_limits limits{16, std::chrono::seconds(5), std::chrono::seconds(5), 1};
  struct framing_case {
    const char* what;
    std::string answer;    // the server's bytes, sent as they are
    bool orderly;          // the server ends with its TLS close alert
    const char* expected;  // nullptr: no answer
  };
  // Ends after the status line, not after the head. Each case adds its own headers and the empty
  // line; a case without headers adds just that line.
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  // The bound of 16 bytes applies to the sum: two chunks of 9 each fit alone but make 18. In the
  // good chunked answer, 3 bytes "hel" and 2 bytes "lo" give "hello", and the extension ";x=y" is
  // skipped. With neither length nor chunks, only the TLS close alert shows that the body is
  // whole, so the same bytes are accepted with it and refused after a cut connection. The endless
  // head carries a header value of 71680 bytes.
  const framing_case cases[] = {
      {"Content-Length", ok + "Content-Length: 5\r\n\r\nhello", true, "hello"},
      {"Content-Length at the bound", ok + "Content-Length: 16\r\n\r\n0123456789abcdef", true,
       "0123456789abcdef"},
      {"Content-Length past the bound", ok + "Content-Length: 17\r\n\r\n0123456789abcdefg", true,
       nullptr},
      {"Content-Length not reached", ok + "Content-Length: 9\r\n\r\nhello", true, nullptr},
      {"two Content-Lengths that disagree",
       ok + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nhello!", true, nullptr},
      {"chunked", ok + "Transfer-Encoding: chunked\r\n\r\n3\r\nhel\r\n2;x=y\r\nlo\r\n0\r\n\r\n",
       true, "hello"},
      {"chunked past the bound",
       ok + "Transfer-Encoding: chunked\r\n\r\n9\r\n012345678\r\n9\r\n012345678\r\n0\r\n\r\n", true,
       nullptr},
      {"chunk size beyond any bound",
       ok + "Transfer-Encoding: chunked\r\n\r\nfffffffffffffff\r\nhello", true, nullptr},
      {"chunked without its last chunk", ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n",
       true, nullptr},
      {"until the close alert", ok + "\r\nhello", true, "hello"},
      {"until a cut connection", ok + "\r\nhello", false, nullptr},
      {"until the close alert, past the bound", ok + "\r\n0123456789abcdefg", true, nullptr},
      {"interim answer first", "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 2\r\n\r\nhi",
       true, "hi"},
      {"error status", "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno", true, nullptr},
      {"part of the file", "HTTP/1.1 206 Partial Content\r\nContent-Length: 2\r\n\r\nhe", true,
       nullptr},
      {"accepted, not the file", "HTTP/1.1 202 Accepted\r\nContent-Length: 2\r\n\r\nhe", true,
       nullptr},
      {"gzip coding", ok + "Transfer-Encoding: gzip\r\n\r\nhello", true, nullptr},
      {"redirect without a location", "HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n", true,
       nullptr},
      {"endless head", ok + "X: " + std::string(std::size_t{70} * 1024, 'a') + "\r\n\r\n", true,
       nullptr},
      {"not HTTP", "hello", true, nullptr},
  };
  const std::string url = "https://localhost:" + std::to_string(canned_->port()) + "/file";
  for (const framing_case& c : cases) {
    canned_->answer_get_raw("/file", c.answer, c.orderly);
    std::string body;
    // Returning true asks for more. Pieces arrive before the outcome is known, so a failed
    // transfer may leave part of a body here; its content is therefore compared only where an
    // answer is expected.
    const bool arrived = https_get(url, limits, [&body](std::string_view piece) {
      body.append(piece);
      return true;
    });
    EXPECT_EQ(arrived, c.expected != nullptr) << c.what;
    if (c.expected) {
      EXPECT_EQ(body, c.expected) << c.what;
    }
    // What passes a bound is never handed on beyond it.
    EXPECT_LE(body.size(), limits.max_bytes) << c.what;
  }
}

TEST_F(https_get_test, a_sink_that_refuses_ends_the_transfer) {
  // The answer is complete and within its stated length, so that the refusal of the sink is the
  // reason for the false result.
  canned_->answer_get_raw("/file", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello");
  const std::string url = "https://localhost:" + std::to_string(canned_->port()) + "/file";
  EXPECT_FALSE(https_get(url, text_download_limits, [](std::string_view) { return false; }));
}

TEST(https_url, parses_and_resolves_locations) {
  struct url_case {
    const char* text;
    std::optional<https_url> expected;
  };
  // The scheme is matched in either case, and the port stays part of the server. A missing path
  // becomes "/", also in front of a query, and the part after "#" is dropped. User names, spaces
  // and line breaks make the URL unreadable, as do another scheme, no scheme and an empty server.
  const url_case parsed[] = {
      {"https://download.example/a/b.txt", https_url{"download.example", "/a/b.txt"}},
      {"HTTPS://download.example:8443", https_url{"download.example:8443", "/"}},
      {"https://[::1]:8443/x?y=1#part", https_url{"[::1]:8443", "/x?y=1"}},
      {"https://host?q", https_url{"host", "/?q"}},
      {"http://download.example/a", std::nullopt},
      {"https://user@download.example/a", std::nullopt},
      {"https:///a", std::nullopt},
      {"https://download.example/a b", std::nullopt},
      {"https://download.example/a\r\nX: y", std::nullopt},
      {"download.example/a", std::nullopt},
  };
  for (const url_case& c : parsed) EXPECT_EQ(parse_https_url(c.text), c.expected) << c.text;

  // Port, folder and query are all present, so each case shows which of them a location keeps.
  const https_url from{"a.example:444", "/dir/file.exe?x=1"};
  // "file2.exe" replaces what follows the last slash, "?y=2" only the query, and "#part" leaves
  // both as they are. "../up/file.exe" climbs from /dir/ to the root and gives /up/file.exe;
  // further ".." steps stay at the root. "sub/.." keeps the closing slash of /dir/. Dots are
  // resolved in the path only, so "?q=../x" is unchanged. A full or "//" location drops port 444
  // along with the old server.
  const url_case located[] = {
      {"https://b.example/new", https_url{"b.example", "/new"}},
      {"//b.example/new", https_url{"b.example", "/new"}},
      {"/other/file.exe", https_url{"a.example:444", "/other/file.exe"}},
      {"file2.exe", https_url{"a.example:444", "/dir/file2.exe"}},
      {"?y=2", https_url{"a.example:444", "/dir/file.exe?y=2"}},
      {"#part", https_url{"a.example:444", "/dir/file.exe?x=1"}},
      {"../up/file.exe", https_url{"a.example:444", "/up/file.exe"}},
      {"../../../../top.exe", https_url{"a.example:444", "/top.exe"}},
      {"./same/./file.exe?z", https_url{"a.example:444", "/dir/same/file.exe?z"}},
      {"sub/..", https_url{"a.example:444", "/dir/"}},
      {"/a/b/../c/./d", https_url{"a.example:444", "/a/c/d"}},
      {"https://b.example/x/../new#f", https_url{"b.example", "/new"}},
      {"//b.example/./new?q=../x", https_url{"b.example", "/new?q=../x"}},
      {"http://b.example/new", std::nullopt},
      {"", std::nullopt},
  };
  // Comparing optionals covers refusals too, since an empty result equals only nullopt.
  for (const url_case& c : located) EXPECT_EQ(follow_location(from, c.text), c.expected) << c.text;
}

}  // namespace
