#pragma once
// The API connection of one run or one session: one verified TLS connection to the API server
// that carries request after request while HTTP/1.1 lets it, so that a call after the first costs
// one round trip instead of three.
//
// The rules that keep changes safe, each request being marked a read or a change by its caller:
// - A change is never written twice, on this connection or another. It goes over a kept
//   connection only when that server has answered a second request on one connection in this
//   process (it keeps connections open) and the connection has been idle for less than
//   change_reuse_idle_limit; otherwise it is the first request of a new connection.
// - A read that was written on a reused connection, and that got no byte of an answer before the
//   server ended the connection, is written once more on a new connection; never a third time,
//   and never after a part of an answer arrived or the wait ran out.
// - An answer that does not arrive whole is a failed exchange. A connection found closed before a
//   request is written (the server ended it while idle) is replaced by a new one.
// - After an answer the connection is kept only when the answer was framed and whole, nothing
//   followed it, and the server did not answer "Connection: close" (nor HTTP/1.0); otherwise it
//   ends with the TLS close alert. A server seen ending an idle connection silently soon after its
//   answer, before it ever kept one for a second request, gets a new connection for every later
//   request.

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "tarncli/net/http_answer.h"
#include "tarncli/net/tls_exchange.h"

enum class request_kind { read, change };

// A change reuses a kept connection only when it has been idle for less than this.
inline constexpr std::chrono::milliseconds change_reuse_idle_limit{5000};

class api_connection {
 public:
  api_connection();
  // Ends the connection with the TLS close alert (close()).
  ~api_connection();
  api_connection(const api_connection&) = delete;
  api_connection& operator=(const api_connection&) = delete;

  // Starts opening a connection to `host` on a thread of its own (name resolution, TCP, TLS
  // handshake and verification, each wait at most `wait_ms`, the whole within
  // exchange_time_limit), so that the caller can fetch the version file meanwhile. Nothing of a
  // request is sent. A connection kept open to `host` is used instead; one to another host ends.
  // With `change_follows`, a second connection is opened beside it for a change that follows the
  // first request, which then goes out as the first request of a connection of its own without
  // waiting for one to open.
  void open_ahead(const std::string& host, int wait_ms, bool change_follows = false);

  // When the server has ended the kept connection, or one opened ahead and not used yet, while it
  // was idle, starts opening its replacement ahead (as open_ahead), so that the next request finds
  // it (nearly) ready instead of paying for the opening when it goes out. Nothing is sent. Does
  // nothing for a connection still open, one still being opened, one whose opening failed, or
  // none.
  void reopen_if_closed(int wait_ms);

  // The host of the kept connection or of the one being opened ahead; empty when there is none.
  [[nodiscard]] std::string open_host() const;

  // Ends the kept connection and gives up those being opened ahead (waiting the few milliseconds
  // their opening takes to stop), each with the TLS close alert where a handshake was made.
  void close();

  // One request of `kind` and its answer, as exchange_over_tls gives them: over the kept
  // connection to `host` (or the one opened ahead for it) when it is still open and the rules
  // above let the request use it, otherwise over a new one. A failure before the request is
  // written gives an empty, incomplete answer with `written` false and sends nothing; an opening
  // ahead that failed counts as such a failure (the server is not tried twice).
  [[nodiscard]] http_answer exchange(const std::string& host, std::string_view request,
                                     request_kind kind, int wait_ms,
                                     std::chrono::milliseconds time_limit = exchange_time_limit,
                                     const body_form& form = body_as_sent);

 private:
  struct opening;
  // What this process has seen of one server's connections.
  struct server_habits {
    bool keeps_open = false;       // answered a second request on one connection
    bool closes_silently = false;  // ended an idle connection soon after an answer, unasked
  };
  // The connection that the next request of `kind` to `host` may use: the kept one or the one
  // opened ahead, unless the server has closed it meanwhile or the rules send the request over a
  // new one; nothing when there is none. `reused`: it carried an answer before.
  std::unique_ptr<tls_connection> take_open(const std::string& host, request_kind kind,
                                            bool& opening_failed, bool& reused);
  // Waits for an opening ahead and gives its connection (nothing when it failed).
  static std::unique_ptr<tls_connection> join(std::unique_ptr<opening>& ahead);
  void keep(const std::string& host, std::unique_ptr<tls_connection> connection, int answered);

  std::string host_;  // the host of the kept connection
  std::unique_ptr<tls_connection> kept_;
  int kept_answered_ = 0;                               // answers the kept connection has carried
  std::chrono::steady_clock::time_point kept_since_{};  // its last answer
  std::unique_ptr<opening> ahead_;
  std::unique_ptr<opening> spare_;  // opened ahead for a change
  std::map<std::string, server_habits> habits_;
};
