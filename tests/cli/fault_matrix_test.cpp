// tarncli against servers that misbehave, one row per fault: the tool ends by itself within its
// bounds of time and memory, writes the failure lines (never an empty result), writes no graph
// file, leaves the settings file as it was, and sends nothing to a server it cannot verify. The
// provider sandbox serves the version file; a canned TLS server stands in for the API (or, for the
// downgrade, for the download server).

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "login_run.h"
#include "support/canned_tls_server.h"
#include "support/test_certificates.h"

namespace {

namespace fs = std::filesystem;

const std::string connected = "\r\nConnection successful!\r\n\r\n";
const std::string unable = "\r\nerror: Unable to connect to the server!\r\n\r\n";
const std::string unreadable = "\r\nerror: The server's answer could not be read!\r\n\r\n";

std::string response(const std::string& members) {
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><methodResponse><params><param><value>"
         "<struct>" +
         members + "</struct></value></param></params></methodResponse>";
}
std::string str(const std::string& name, const std::string& value) {
  return "<member><name>" + name + "</name><value><string>" + value + "</string></value></member>";
}
const std::string server_entry = "<member><name>1001</name><value><struct>" +
                                 str("srv_id", "4711") + str("srv_name", "alpha") +
                                 "</struct></value></member>";
const std::string server_list =
    response(str("status", "100") + "<member><name>server_list_data</name><value><struct>" +
             server_entry + "</struct></value></member>");
const std::string server_list_lines =
    "status: 100\r\n\r\nserver list\r\n" + std::string(160, '#') +
    "\r\norder id: 1001\n\r\n  description   : \r\n  server id     : 4711\r\n"
    "  server main ip: \r\n  server name   : alpha\r\n  status        : \r\n\n" +
    std::string(80, '#') + "\r\n";
// A 10 MB answer: the list above and a long member the layout does not show (its length is the
// point of the row).
// NOLINTBEGIN(bugprone-string-constructor)
const std::string big_list =
    response(str("status", "100") + str("pad", std::string(10'000'000, 'x')) +
             "<member><name>server_list_data</name><value><struct>" + server_entry +
             "</struct></value></member>");
// NOLINTEND(bugprone-string-constructor)

std::string chunked(const std::string& body) {
  std::string out = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  char size[32];
  for (std::size_t at = 0; at < body.size(); at += 65536) {
    const std::size_t n = std::min<std::size_t>(65536, body.size() - at);
    std::snprintf(size, sizeof size, "%zx\r\n", n);
    out += size + body.substr(at, n) + "\r\n";
  }
  return out + "0\r\n\r\n";
}

using raw_answer = canned_tls_server::raw_answer;

// An HTTP answer with a Content-Length head: `status` ("200 OK"), extra header lines, the body.
std::string http_reply(const std::string& status, const std::string& body,
                       const std::string& extra_headers = {}) {
  return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
         extra_headers + "\r\n" + body;
}

const std::string login_document = response(str("status", "100"));
const std::string html_page = "<html><body><h1>Not Found</h1></body></html>";

struct fault_case {
  std::string what;
  raw_answer command;  // the stand-in API's answer to the command's call
  std::string expected;
  int max_seconds = 12;
  test_certificate certificate = test_certificate::valid;
  bool sends_nothing = false;  // the server must receive no request at all
  // The stand-in API's answer to the login call; a whole answer of status 100 when not given.
  std::optional<raw_answer> login{};
};

const std::string list_body = server_list;
const std::string half_answer =
    "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(list_body.size()) + "\r\n\r\n" +
    list_body.substr(0, list_body.size() / 2);

const std::string login_reply = http_reply("200 OK", login_document);
// The login answer up to its status member and a little more, short of its declared length.
const std::string cut_login_reply = login_reply.substr(0, login_reply.size() - 20);
// The list's document, cut inside the list, and whole but for its closing tag; each sent in a
// whole HTTP frame.
const std::string list_cut_inside =
    list_body.substr(0, list_body.find("<member><name>1001</name>") + 40);
const std::string list_without_end = list_body.substr(0, list_body.rfind("</methodResponse>"));

const std::vector<fault_case> fault_cases = {
    {"closed half way through the body", {.bytes = half_answer}, connected + unable},
    {"silence after the request", {.close_after = false}, connected + unable},
    {"HTTP 500 page",
     {.bytes = http_reply("500 Internal Server Error", "<html>500</html>",
                          "Content-Type: text/html\r\n")},
     connected + unreadable},
    {"HTML 404 page", {.bytes = http_reply("404 Not Found", html_page)}, connected + unreadable},
    {"garbage instead of XML",
     {.bytes = http_reply("200 OK", "\x01\x7f<<&&>> no <member><name>x")},
     connected + unreadable},
    {"empty body", {.bytes = http_reply("200 OK", "")}, connected + unreadable},
    {"10 MB answer, chunked, connection kept open",
     {.bytes = chunked(big_list), .close_after = false},
     connected + server_list_lines},
    {"declared length of 2 GiB",
     {.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\n", .endless = "a"},
     connected + unable},
    {"body without end",
     {.bytes = "HTTP/1.0 200 OK\r\n\r\n", .endless = std::string(4096, 'a')},
     connected + unable},
    {"chunk size without bound",
     {.bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nfffffffffffffff\r\n",
      .endless = std::string(4096, 'a')},
     connected + unable},
    {"interim answers without end",
     {.endless = "HTTP/1.1 100 Continue\r\n\r\n"},
     connected + unable},
    {"head without end",
     {.bytes = "HTTP/1.1 200 OK\r\n", .endless = "X-Fill: aaaaaaaaaaaaaaaa\r\n"},
     connected + unable},
    {"two Content-Length headers that disagree",
     {.bytes =
          "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n" + http_reply("200 OK", list_body).substr(17)},
     connected + unable},
    {"one byte every 4 s",
     {.bytes = http_reply("200 OK", list_body), .drip_ms = 4000},
     connected + unable,
     36},
    {"certificate for another name",
     {.bytes = http_reply("200 OK", server_list)},
     unable,
     12,
     test_certificate::other_name,
     true},
    {"unknown certificate authority",
     {.bytes = http_reply("200 OK", server_list)},
     unable,
     12,
     test_certificate::unknown_ca,
     true},
    {"expired certificate",
     {.bytes = http_reply("200 OK", server_list)},
     unable,
     12,
     test_certificate::expired,
     true},
    {"certificate naming the host in its common name only",
     {.bytes = http_reply("200 OK", server_list)},
     unable,
     12,
     test_certificate::common_name_only,
     true},
    {.what = "login answer cut short of its length",
     .command = {.bytes = http_reply("200 OK", server_list)},
     .expected = unable,
     .login = raw_answer{.bytes = cut_login_reply}},
    {.what = "login answer without framing, connection cut",
     .command = {.bytes = http_reply("200 OK", server_list)},
     .expected = unable,
     .login = raw_answer{.bytes = "HTTP/1.0 200 OK\r\n\r\n" + login_document, .orderly = false}},
    {"document cut inside the list, in a whole frame",
     {.bytes = http_reply("200 OK", list_cut_inside)},
     connected + unreadable},
    {"document without its closing tag, in a whole frame",
     {.bytes = http_reply("200 OK", list_without_end)},
     connected + unreadable},
    {"header line folded",
     {.bytes = http_reply("200 OK", list_body, "X-Note: one\r\n\ttwo\r\n")},
     connected + unable},
    {"blank between a header's name and its colon",
     {.bytes = "HTTP/1.1 200 OK\r\nContent-Length : " + std::to_string(list_body.size()) +
               "\r\n\r\n" + list_body},
     connected + unable},
    {"transfer coding chunked, then gzip",
     {.bytes =
          "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip" + chunked(list_body).substr(43)},
     connected + unable},
    {"transfer coding gzip alone",
     {.bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n" + list_body},
     connected + unable},
};

// Rows are named by their text in the test list and in failures.
void PrintTo(const fault_case& c, std::ostream* out) { *out << c.what; }

class fault_matrix : public login_run, public ::testing::WithParamInterface<fault_case> {};

// The settings file's bytes and modification time.
struct file_state {
  std::string bytes;
  fs::file_time_type modified;
  bool operator==(const file_state&) const = default;
};
file_state state_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::string(std::istreambuf_iterator<char>(in), {}), fs::last_write_time(path)};
}

TEST_P(fault_matrix, command_call_fails_visibly_and_within_bounds) {
  const fault_case& c = GetParam();
  write_demo_config();
  const std::string graph = dir + "/graph.png";

  for (const char* command : {"server.list_servers", "server.get_traffic_graph"}) {
    SCOPED_TRACE(command);
    const bool graph_command = std::string_view(command) == "server.get_traffic_graph";
    if (graph_command && c.expected.find("error: ") == std::string::npos) continue;
    const certificate_files certificate = certificate_for(
        c.certificate, fs::path(sandbox->endpoints_path()).parent_path().string(), dir);
    canned_tls_server api(certificate.cert, certificate.key);
    if (c.login)
      api.answer_raw("POST debug.get_api_version", {*c.login});
    else
      api.answer_call("debug.get_api_version", login_document);
    api.answer_raw(std::string("POST ") + command, {c.command});
    use_endpoints({{"sandbox_host", "localhost:" + std::to_string(api.port())}});
    const file_state before = state_of(config_path());
    const auto start = std::chrono::steady_clock::now();
    const tool_result r = run_program(
        {tarncli_path(), command, "'srv_id'=>'4711';",
         "'config_file'=>'" + config_path() + "';'output_file'=>'" + graph + "';"},
        {},
        {{"TARNWICK_ENDPOINTS", endpoints_path}, {"TEMP", temp}, {"XDG_DATA_HOME", dir + "/data"}},
        dir);
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
            .count();
    // Shown in the test report (--gtest_output): what the run cost.
    RecordProperty(std::string(command) + " max_rss_kib", static_cast<int>(r.max_rss_kib));
    RecordProperty(std::string(command) + " seconds", static_cast<int>(seconds));
    EXPECT_EQ(r.out, c.expected);
    // A failure line ends the run with status 1; an answer that is whole, however big, with 0.
    EXPECT_EQ(r.exit_status, c.expected.find("error: ") != std::string::npos ? 1 : 0);
    EXPECT_LE(seconds, c.max_seconds);
    EXPECT_LT(r.max_rss_kib, 512 * 1024);
    EXPECT_FALSE(fs::exists(graph));
    EXPECT_TRUE(state_of(config_path()) == before);
    if (c.sends_nothing) {
      EXPECT_EQ(api.requests(), 0);
    }
    // The slow rows are run once.
    if (c.max_seconds > 12) break;
  }
}

INSTANTIATE_TEST_SUITE_P(faults, fault_matrix, ::testing::ValuesIn(fault_cases),
                         [](const ::testing::TestParamInfo<fault_case>& info) {
                           std::string name;
                           for (char ch : info.param.what)
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

// A download server that names a newer version first and an older one on the second fetch gets
// no setup requested: the older setup is validly signed, but it is not the update that was
// announced.
TEST_F(login_run, update_is_not_downgraded_by_the_second_version_fetch) {
  const std::string state = fs::path(sandbox->endpoints_path()).parent_path().string();
  canned_tls_server download(state + "/server.pem", state + "/server-key.pem");
  download.answer_raw("GET /ressources/tarnwick/version.txt",
                      {{.bytes = http_reply("200 OK", "0.7_20130101\n")},
                       {.bytes = http_reply("200 OK", "0.6.2_20130101\n")}});
  use_endpoints({{"download_base", "https://localhost:" + std::to_string(download.port()) +
                                       "/ressources/tarnwick/"}});
  const tool_result r = tarncli("update_client", "");
  EXPECT_EQ(r.out, crlf_lines({"Current version : 0.6.3_20121026", "Latest version  : 0.7_20130101",
                               "", "Current Version is outdated!", "Downloading new Files...",
                               "error: The update failed its verification and was not started."}));
  EXPECT_EQ(download.requests(), 2);
  EXPECT_FALSE(fs::exists(mark_path()));
  EXPECT_TRUE(fs::is_empty(temp));
}

// The cause behind a failure line that hides it goes to standard error as one "reason: " line,
// and the debug trace says where each step went; neither ever shows the password, a request or an
// answer body, and standard output stays as it was.
TEST_F(login_run, failure_reasons_name_their_cause_and_no_secret) {
  const std::string password = "Pa55-w0rd-4-reasons";
  write_demo_config(password);
  const std::string state = fs::path(sandbox->endpoints_path()).parent_path().string();
  const int refused_port = closed_port();
  struct reason_case {
    const char* what;
    test_certificate certificate;
    std::optional<raw_answer> command;  // nothing: the connection is never made
    std::string host;                   // empty: localhost and the stand-in API's port
    std::string expected;               // standard output
    std::string reason;                 // the start of the reason line, after "reason: "
  };
  const std::string html = "<html><body>Bad Gateway</body></html>";
  const reason_case cases[] = {
      {"bad CA", test_certificate::unknown_ca, std::nullopt, "", unable,
       "certificate for localhost not trusted: self-signed certificate (endpoints ca_file " +
           state},
      {"name that does not resolve", test_certificate::valid, std::nullopt,
       "api.example.invalid:443", unable, "name api.example.invalid not found"},
      {"refused port", test_certificate::valid, std::nullopt,
       "127.0.0.1:" + std::to_string(refused_port), unable,
       "connection to 127.0.0.1:" + std::to_string(refused_port) + " refused"},
      {"no answer in time", test_certificate::valid, raw_answer{.close_after = false}, "",
       connected + unable, "no answer from localhost:"},
      {"answer cut", test_certificate::valid, raw_answer{.bytes = half_answer}, "",
       connected + unable, "answer from localhost:"},
      {"HTTP 502", test_certificate::valid,
       raw_answer{.bytes = http_reply("502 Bad Gateway", html, "Content-Type: text/html\r\n")}, "",
       connected + unreadable, "HTTP 502 from localhost:"},
  };
  for (const reason_case& c : cases) {
    SCOPED_TRACE(c.what);
    const certificate_files certificate = certificate_for(c.certificate, state, dir);
    canned_tls_server api(certificate.cert, certificate.key);
    api.answer_call("debug.get_api_version", login_document);
    if (c.command) api.answer_raw("POST server.list_servers", {*c.command});
    const std::string host = c.host.empty() ? "localhost:" + std::to_string(api.port()) : c.host;
    use_endpoints({{"sandbox_host", host}});
    const std::vector<std::pair<std::string, std::string>> env = {
        {"TARNWICK_ENDPOINTS", endpoints_path}, {"TEMP", temp}, {"XDG_DATA_HOME", dir + "/data"}};
    const std::vector<std::string> argv = {tarncli_path(), "server.list_servers", "",
                                           "'config_file'=>'" + config_path() + "';"};

    const tool_result plain = run_program(argv, {}, env, dir);
    EXPECT_EQ(plain.out, c.expected);
    EXPECT_EQ(plain.exit_status, 1);
    EXPECT_TRUE(plain.err.starts_with("reason: " + c.reason)) << plain.err;
    EXPECT_EQ(std::count(plain.err.begin(), plain.err.end(), '\n'), 1) << plain.err;

    std::vector<std::pair<std::string, std::string>> debug_env = env;
    debug_env.emplace_back("TARNCLI_DEBUG", "1");
    std::vector<std::string> debug_option = argv;
    debug_option[3] += "'debug' => '1';";
    // The row that waits for an answer is traced one way only: each run of it takes 5 s.
    std::vector<tool_result> traced_runs{run_program(debug_option, {}, env, dir)};
    if (!c.command || c.command->close_after)
      traced_runs.push_back(run_program(argv, {}, debug_env, dir));
    for (const tool_result& traced : traced_runs) {
      EXPECT_EQ(traced.out, c.expected);
      EXPECT_EQ(traced.exit_status, 1);
      EXPECT_NE(traced.err.find("debug: settings file " + config_path()), std::string::npos)
          << traced.err;
      EXPECT_NE(traced.err.find("debug: endpoints file " + endpoints_path), std::string::npos)
          << traced.err;
      EXPECT_NE(traced.err.find("debug: failed: " + c.reason), std::string::npos) << traced.err;
      EXPECT_EQ(traced.err.find("reason: "), std::string::npos) << "the trace shows it already";
      for (const std::string& secret :
           {password, std::string("<methodCall>"), std::string("<methodResponse>"),
            std::string("<?xml"), html})
        EXPECT_EQ(traced.err.find(secret), std::string::npos) << secret << " in\n" << traced.err;
    }
  }
}

// A run that passes traces its steps: the settings file, the name looked up and the address
// connected to, the TLS version with the certificate's subject and issuer, the HTTP status and
// size of each answer; and it writes no reason line.
TEST_F(login_run, debug_trace_of_a_run_that_passes) {
  write_demo_config();
  const tool_result r = run_program(
      {tarncli_path(), "server.list_servers", "",
       "'config_file'=>'" + config_path() + "';'debug'=>'1';"},
      {},
      {{"TARNWICK_ENDPOINTS", endpoints_path}, {"TEMP", temp}, {"XDG_DATA_HOME", dir + "/data"}},
      dir);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_TRUE(r.out.starts_with(connected + "status: 100")) << r.out;
  for (const char* step :
       {"debug: settings file ", "debug: looking up localhost", "debug: connecting to ",
        " with localhost", ", certificate subject ", ", issuer ",
        "debug: calling server.list_servers on localhost:", "debug: HTTP 200 from localhost:"})
    EXPECT_NE(r.err.find(step), std::string::npos) << step << " in\n" << r.err;
  EXPECT_EQ(r.err.find("reason: "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("demo\n"), std::string::npos) << r.err;
}

}  // namespace
