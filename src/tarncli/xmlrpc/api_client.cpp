#include "tarncli/xmlrpc/api_client.h"

#include <algorithm>

#include "common/ascii.h"
#include "common/text.h"
#include "tarncli/net/api_connection.h"
#include "tarncli/net/diagnostics.h"
#include "tarncli/net/tls_exchange.h"
#include "tarncli/xmlrpc/codepage.h"
#include "tarncli/xmlrpc/xml_parse.h"

namespace {

// The status code of an answer head ("HTTP/1.1 502 Bad Gateway"), digits only; "?" without one.
std::string http_status_of(std::string_view head) {
  const std::size_t blank = head.find(' ');
  if (blank == std::string_view::npos) return "?";
  std::string code;
  for (std::size_t i = blank + 1; i < head.size() && i < blank + 4; ++i)
    if (head[i] >= '0' && head[i] <= '9') code += head[i];
  return code.size() == 3 ? code : "?";
}

// The value of header `name` (lower case) in `head`, digits only (sizes); empty without one.
std::string header_value_of(std::string_view head, std::string_view name) {
  std::size_t at = 0;
  while ((at = head.find("\r\n", at)) != std::string_view::npos) {
    at += 2;
    const std::string_view line = head.substr(at, head.find("\r\n", at) - at);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !ascii_iequals(line.substr(0, colon), name)) continue;
    std::string digits;
    for (const char c : line.substr(colon + 1))
      if (c >= '0' && c <= '9' && digits.size() < 20) digits += c;
    return digits;
  }
  return {};
}

// Every request line ends with CR LF, the last one too.
void add_line(std::string& out, std::string_view text) {
  out += text;
  out += "\r\n";
}

// The text as escape_text writes it, appended to `out` without a copy of its own.
void append_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
}

std::size_t escaped_size(std::string_view text) {
  std::size_t n = text.size();
  for (char c : text) n += c == '&' ? 4 : (c == '<' || c == '>') ? 3 : 0;
  return n;
}

// Keeps a secret in the one buffer it has: the old content is wiped before the new one is copied.
void assign_secret(std::string& to, const std::string& from) {
  if (&to == &from) return;
  wipe(to);
  to.reserve(from.size());
  to.assign(from);
}

}  // namespace

api_client::~api_client() {
  // The password also stands in the request document; none of it outlives the client.
  wipe(password);
  wipe(request_body);
  wipe(request_text);
}

void api_client::set_up(const std::string& host_, const std::string& path_,
                        const std::string& login_, const std::string& password_) {
  user_agent = "laz_unt_vantel_api/r1";
  timeout_ms = answer_wait_ms;
  kind = request_kind::read;
  host = host_;
  path = path_;
  login = login_;
  assign_secret(password, password_);
}

bool api_client::debug_get_api_version(const std::string& host_, const std::string& path_,
                                       const std::string& login_, const std::string& password_) {
  set_up(host_, path_, login_, password_);
  method_name = "debug.get_api_version";
  send_request();
  // A login answer counts only when it arrived whole: a status read from a cut answer is not
  // the server's word.
  return answer_complete && raw_member_value("status") == "100";
}

bool api_client::debug_check_auth(const std::string& host_, const std::string& path_,
                                  const std::string& login_, const std::string& password_,
                                  const std::string& client_name,
                                  const std::string& client_version) {
  set_up(host_, path_, login_, password_);
  method_name = "debug.check_auth";
  add_param("client_name", client_name);
  add_param("client_version", client_version);
  send_request();
  return answer_complete && raw_member_value("status") == "100";
}

bool api_client::add_param(std::string_view name, std::string_view value) {
  std::string lower(name);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (request_param& p : params) {
    if (p.name == lower) {
      p.value = std::string(value);
      p.type = "string";
      return true;
    }
  }
  params.push_back({std::move(lower), std::string(value), "string"});
  return false;
}

// The document carries one parameter: a struct whose first members are login and password,
// followed by the call's own parameters, each as a string. It is written into a buffer of its
// exact size, piece by piece, so that the password stands in no temporary text and in no buffer
// left behind by growing.
void api_client::build_request_body() {
  const auto write = [this](auto& out) {
    out.line(R"(<?xml version="1.0"?>)");
    out.line("<methodCall>");
    out.line("<methodName>", method_name, "</methodName>");
    out.line("<params>");
    out.line("<param>");
    out.line("<value><struct>");
    out.line("<member><name>login</name>");
    out.escaped_line("<value><string>", login, "</string></value>");
    out.line("</member>");
    out.line("<member><name>password</name>");
    out.escaped_line("<value><string>", password, "</string></value>");
    out.line("</member>");
    for (const request_param& p : params) {
      out.line("<member><name>", p.name, "</name>");
      out.escaped_line("<value><" + p.type + ">", p.value, "</" + p.type + "></value>");
      out.line("</member>");
    }
    out.line("</struct></value>");
    out.line("</param>");
    out.line("</params>");
    out.line("</methodCall>");
  };
  struct counter {
    std::size_t size = 0;
    void line(std::string_view a, std::string_view b = {}, std::string_view c = {}) {
      size += a.size() + b.size() + c.size() + 2;
    }
    void escaped_line(std::string_view a, std::string_view b, std::string_view c) {
      size += a.size() + escaped_size(b) + c.size() + 2;
    }
  } count;
  struct writer {
    std::string& out;
    void line(std::string_view a, std::string_view b = {}, std::string_view c = {}) {
      out += a;
      out += b;
      add_line(out, c);
    }
    void escaped_line(std::string_view a, std::string_view b, std::string_view c) {
      out += a;
      append_escaped(out, b);
      add_line(out, c);
    }
  };
  write(count);
  wipe(request_body);
  request_body.reserve(count.size);
  writer to_body{request_body};
  write(to_body);
}

void api_client::build_request_head() {
  std::string head;
  add_line(head, "POST " + path + " HTTP/1.1");
  add_line(head, "HOST: " + host);
  add_line(head, "User-Agent: " + user_agent);
  add_line(head, "Content-Length: " + std::to_string(request_body.size()));
  add_line(head, "Content-Type: text/xml");
  add_line(head, "");
  request_head = std::move(head);
}

void api_client::send_request() {
  build_request_body();
  build_request_head();
  wipe(request_text);
  request_text.reserve(request_head.size() + request_body.size());
  request_text += request_head;
  request_text += request_body;
  answer_head.clear();
  answer_body.clear();
  answer_complete = false;
  request_written = false;

  // The body is converted to UTF-8 piece by piece as it arrives, so that it is held once.
  static const body_form in_utf8{append_cp1252_text_as_utf8, utf8_room_for_cp1252};
  trace_step("calling " + method_name + " on " + host + " (" + std::to_string(params.size()) +
             " parameters, " + std::to_string(request_body.size()) + " bytes)");
  const auto started = std::chrono::steady_clock::now();
  http_answer answer =
      connection
          ? connection->exchange(host, request_text, kind, timeout_ms, exchange_time_limit, in_utf8)
          : exchange_over_tls(host, request_text, timeout_ms, exchange_time_limit, in_utf8);
  answer_head = std::move(answer.head);
  answer_body = std::move(answer.body);
  answer_complete = answer.complete;
  request_written = answer.written;
  describe_answer(std::chrono::steady_clock::now() - started);
}

// The trace line of the answer, or the cause of its failure: status and sizes only, never its
// body.
void api_client::describe_answer(std::chrono::steady_clock::duration took) const {
  const std::string status = http_status_of(answer_head);
  const std::string from = " from " + host;
  if (answer_complete) {
    trace_step("HTTP " + status + from + ", " + std::to_string(answer_body.size()) + " bytes");
    if (status != "200") note_failure_cause("HTTP " + status + from);
    return;
  }
  if (answer_head.empty()) {
    // A failure to connect has noted its own cause already.
    if (failure_cause_known()) return;
    // Ended well before the wait for an answer was over: the server closed the connection.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
    if (ms * 10 < static_cast<long long>(timeout_ms) * 9) {
      note_failure_cause("connection to " + host + " closed without an answer");
      return;
    }
    note_failure_cause("no answer" + from + " within " +
                       std::to_string(std::max<long long>(1, (ms + 500) / 1000)) + " s");
    return;
  }
  if (!answer_head.ends_with("\r\n\r\n")) {
    note_failure_cause("answer head" + from + " cut after " + std::to_string(answer_head.size()) +
                       " bytes or past its bound");
    return;
  }
  const std::string length = header_value_of(answer_head, "content-length");
  note_failure_cause("answer" + from + " cut after " + std::to_string(answer_body.size()) +
                     (length.empty() ? "" : " of " + length) + " bytes (HTTP " + status + ")");
}

std::string api_client::raw_member_value(std::string_view name) const {
  constexpr auto npos = std::string_view::npos;
  const std::string_view body = answer_body;
  const std::string pattern = "<member><name>" + std::string(name) + "</name><value><";
  const std::size_t found = body.find(pattern);
  if (found == npos) return {};
  const std::size_t type_start = found + pattern.size();
  const std::size_t type_end = body.find('>', type_start);
  if (type_end == npos) return {};
  const std::string type(body.substr(type_start, type_end - type_start));
  const std::size_t open = body.find(type + ">", type_start);
  if (open == npos) return {};
  const std::size_t value_start = open + type.size() + 1;
  const std::size_t value_end = body.find("</" + type + ">", value_start);
  if (value_end == npos) return {};
  return decode_references(body.substr(value_start, value_end - value_start));
}

std::string escape_text(std::string_view text) {
  std::string out;
  out.reserve(escaped_size(text));
  append_escaped(out, text);
  return out;
}
