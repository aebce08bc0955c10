/*
 * Sends XML-RPC calls over HTTPS and picks single values out of the answer. A debug call stores
 * server, credentials and method name in the object, and send_request then turns those fields into
 * a body, a head and the joined request text. The answer lands in answer_head, answer_body and
 * answer_complete, where raw_member_value searches it. Parameters stay in the object after a call,
 * so a later call on it sends them again.
 */
#include "tarncli/vantel_api.h"

#include <openssl/crypto.h>

#include "tarncli/codepage.h"
#include "tarncli/tls_exchange.h"
#include "tarncli/xml_parse.h"

namespace {

// OPENSSL_cleanse is used because a plain memset on a buffer about to be freed may be optimised
// away. The length stays the same, so the string then holds zero bytes until it is reassigned.
void wipe(std::string& s) {
  if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
}

// Every request line ends with CR LF, the last one too.
void add_line(std::string& out, std::string_view text) {
  out += text;
  out += "\r\n";
}

}  // namespace

TVantelApi::~TVantelApi() {
  // The password also stands in the request document; none of it outlives the client.
  wipe(password);
  wipe(request_body);
  wipe(request_text);
}

bool TVantelApi::debug_get_api_version(const std::string& host_, const std::string& path_,
                                       const std::string& login_, const std::string& password_) {
  user_agent = "laz_unt_vantel_api/r1";
  timeout_ms = 5000;
  host = host_;
  path = path_;
  login = login_;
  password = password_;
  method_name = "debug.get_api_version";
  send_request();
  // Compared as text. A missing status reads as empty and so gives false.
  return raw_member_value("status") == "100";
}

bool TVantelApi::debug_check_auth(const std::string& host_, const std::string& path_,
                                  const std::string& login_, const std::string& password_,
                                  const std::string& client_name,
                                  const std::string& client_version) {
  user_agent = "laz_unt_vantel_api/r1";
  timeout_ms = 5000;
  host = host_;
  path = path_;
  login = login_;
  password = password_;
  method_name = "debug.check_auth";
  // On a repeated call add_param replaces these two values, so the struct never gets a second
  // client_name.
  add_param("client_name", client_name);
  add_param("client_version", client_version);
  send_request();
  return raw_member_value("status") == "100";
}

// Gives true when an existing parameter was overwritten in its place, false when a new one was
// appended. Names are compared after lowering ASCII letters, so "Client_Name" and "client_name"
// are one parameter.
bool TVantelApi::add_param(std::string_view name, std::string_view value) {
  std::string lower(name);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (TVantelApiParam& p : params) {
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
// followed by the call's own parameters, each as a string.
void TVantelApi::build_request_body() {
  // The old body holds the password too, and the move assignment below would release its buffer
  // without clearing it.
  wipe(request_body);
  std::string body;
  add_line(body, R"(<?xml version="1.0"?>)");
  add_line(body, "<methodCall>");
  add_line(body, "<methodName>" + method_name + "</methodName>");
  add_line(body, "<params>");
  add_line(body, "<param>");
  add_line(body, "<value><struct>");
  add_line(body, "<member><name>login</name>");
  add_line(body, "<value><string>" + escape_text(login) + "</string></value>");
  add_line(body, "</member>");
  add_line(body, "<member><name>password</name>");
  std::string secret = "<value><string>" + escape_text(password) + "</string></value>";
  add_line(body, secret);
  wipe(secret);
  add_line(body, "</member>");
  for (const TVantelApiParam& p : params) {
    add_line(body, "<member><name>" + p.name + "</name>");
    add_line(body, "<value><" + p.type + ">" + escape_text(p.value) + "</" + p.type + "></value>");
    add_line(body, "</member>");
  }
  add_line(body, "</struct></value>");
  add_line(body, "</param>");
  add_line(body, "</params>");
  add_line(body, "</methodCall>");
  request_body = std::move(body);
}

void TVantelApi::build_request_head() {
  std::string head;
  add_line(head, "POST " + path + " HTTP/1.1");
  add_line(head, "HOST: " + host);
  add_line(head, "User-Agent: " + user_agent);
  // Counts the bytes of the finished body, so build_request_body has to run first.
  add_line(head, "Content-Length: " + std::to_string(request_body.size()));
  add_line(head, "Content-Type: text/xml");
  // The empty line ends the head; the body follows directly.
  add_line(head, "");
  request_head = std::move(head);
}

void TVantelApi::send_request() {
  build_request_body();
  build_request_head();
  wipe(request_text);
  request_text = request_head + request_body;
  // Cleared before the exchange so that no value of an earlier answer can be read as the new one.
  answer_head.clear();
  answer_body.clear();
  answer_complete = false;

  http_answer answer = exchange_over_tls(host, request_text, timeout_ms);
  answer_head = std::move(answer.head);
  answer_body = cp1252_to_utf8(answer.body);
  answer_complete = answer.complete;
}

// Takes the first member of that name at any depth, and only where no characters stand between the
// tags. In "<member><name>status</name><value><i4>100</i4>" the pattern ends after the last "<"
// before "i4", the type becomes "i4" and the result is "100". Any tag not found gives empty text,
// the same as an empty value.
std::string TVantelApi::raw_member_value(std::string_view name) const {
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

// One pass over the input, so the "&" of a written reference is not escaped again: "a<b&c" becomes
// "a&lt;b&amp;c". Quotes stay as they are, which suits element content but not attribute values.
std::string escape_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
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
  return out;
}
