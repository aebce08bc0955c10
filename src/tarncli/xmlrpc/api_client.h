#pragma once
// The API client of one tarncli run: chosen server, credentials, the next call's method and
// parameters, and afterwards the answer. Set up by the login check, reused by the command handler.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tarncli/net/api_connection.h"

struct request_param {
  std::string name;   // lower case
  std::string value;  // unchanged
  std::string type;   // XML-RPC type element enclosing the value
};

class api_client {
 public:
  std::string user_agent;
  std::string request_head;
  std::string request_body;
  std::string request_text;  // request_head followed by request_body: the bytes sent
  std::int32_t timeout_ms = 0;
  std::string host;  // host or host:port of the chosen API server
  std::string path;
  std::string login;
  std::string password;
  std::string method_name;
  std::vector<request_param> params;
  std::string answer_head;  // status line and header lines of the answer, each with CR LF
  std::string answer_body;  // the answer body (the document), converted to UTF-8
  // The last exchange brought the whole answer as its framing declares it, within the bounds of
  // size and time. False when nothing arrived or the answer was cut short or too big.
  bool answer_complete = false;
  // Some of the last request went out: the server may have it, whatever arrived in answer.
  bool request_written = false;
  // What the next request does at the provider. A change is never sent twice; a read may go out
  // once more where api_connection.h allows it. The login calls set read.
  request_kind kind = request_kind::change;
  // The command that follows the login check is a change: the login check opens its connection
  // beside its own, so that the change is the first request of a new connection.
  bool change_after_login = false;
  // The version gate has passed for this run already (a session's, less than its lifetime ago):
  // the login check does not fetch the version file again.
  bool version_gate_passed = false;
  // The run's or session's kept-alive connection to the API server; without one, every request
  // goes over a connection of its own.
  api_connection* connection = nullptr;

  // The longest wait for each piece of an answer.
  static constexpr std::int32_t answer_wait_ms = 5000;

  api_client() = default;
  api_client(const api_client&) = default;
  api_client& operator=(const api_client&) = default;
  api_client(api_client&&) = default;
  api_client& operator=(api_client&&) = default;
  // Wipes the password and the request texts that carry it.
  ~api_client();

  // The login calls: true when the answer arrived whole with status 100.
  bool debug_get_api_version(const std::string& host, const std::string& path,
                             const std::string& login, const std::string& password);
  bool debug_check_auth(const std::string& host, const std::string& path, const std::string& login,
                        const std::string& password, const std::string& client_name,
                        const std::string& client_version);

  // Gives true when it replaced the value of an existing parameter of the same (lower-cased) name.
  bool add_param(std::string_view name, std::string_view value);
  void build_request_body();
  void build_request_head();
  // Builds the request and exchanges it with the server over `connection` (the rules of
  // api_connection.h for its `kind`), or over a fresh verified TLS connection when there is none.
  // Never fails to its caller: a connection, certificate or sending failure leaves answer_head
  // and answer_body empty (nothing is sent then, request_written false); a server that goes silent
  // or closes early leaves what arrived, with answer_complete false. The answer is read by its
  // framing, so an open connection costs no waiting; the whole exchange ends within
  // exchange_time_limit. params are kept: a later call on the same client sends them again.
  void send_request();
  // The value of the first member with this name anywhere in answer_body, decoded.
  [[nodiscard]] std::string raw_member_value(std::string_view name) const;

 private:
  // The identifier, the wait, the server and the credentials of the debug calls.
  void set_up(const std::string& host_, const std::string& path_, const std::string& login_,
              const std::string& password_);
  void describe_answer(std::chrono::steady_clock::duration took) const;
};

// "&" -> "&amp;", "<" -> "&lt;", ">" -> "&gt;", one pass left to right.
[[nodiscard]] std::string escape_text(std::string_view text);
