#pragma once
// The API connection of one run or one session: one verified TLS connection to the API server
// that carries request after request while HTTP/1.1 lets it, so that a call after the first costs
// one round trip instead of three.
//
// The rules that keep non-idempotent calls safe: a request that has been written (in whole or in
// part) is never written again, on this connection or another; an answer that does not arrive
// whole is a failed exchange. Only a connection found closed before the request is written (the
// server ended it while idle) is replaced by a new one. After an answer the connection is kept
// only when the answer was framed and whole, nothing followed it, and the server did not answer
// "Connection: close"; otherwise it ends with the TLS close alert.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "tarncli/net/http_answer.h"
#include "tarncli/net/tls_exchange.h"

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
  void open_ahead(const std::string& host, int wait_ms);

  // Ends the kept connection and gives up one being opened ahead (waiting the few milliseconds
  // its opening takes to stop), each with the TLS close alert where a handshake was made.
  void close();

  // One request and its answer, as exchange_over_tls gives them: over the kept connection to
  // `host` (or the one opened ahead for it) when it is still open, otherwise over a new one. A
  // failure before the request is written gives an empty, incomplete answer and sends nothing;
  // an opening ahead that failed counts as such a failure (the server is not tried twice).
  [[nodiscard]] http_answer exchange(const std::string& host, std::string_view request, int wait_ms,
                                     std::chrono::milliseconds time_limit = exchange_time_limit,
                                     const body_form& form = body_as_sent);

 private:
  struct opening;
  // The connection to `host` that the next request may use: the kept one or the one opened
  // ahead, unless the server has closed it meanwhile; nothing when there is none.
  std::unique_ptr<tls_connection> take_open(const std::string& host, bool& opening_failed);

  std::string host_;  // the host of the kept connection
  std::unique_ptr<tls_connection> kept_;
  std::unique_ptr<opening> ahead_;
};
