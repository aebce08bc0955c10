#pragma once
// A local HTTPS server with canned answers prepared in memory, each written in one send,
// TCP_NODELAY, one thread per connection, keep-alive. Benchmarks use it so that the server's own
// cost stays far below the client's; tests use its raw answers to show the client framing,
// bounds and time limits that a well-behaved server never exercises (servers that cut answers,
// send without end, drip or fall silent), each fault one raw answer.

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct ssl_ctx_st;
struct ssl_st;

class canned_tls_server {
 public:
  // Listens on a free loopback port with the certificate chain and key of the PEM files.
  // Throws std::runtime_error when that fails.
  canned_tls_server(const std::string& cert_file, const std::string& key_file);
  ~canned_tls_server();
  canned_tls_server(const canned_tls_server&) = delete;
  canned_tls_server& operator=(const canned_tls_server&) = delete;

  [[nodiscard]] int port() const { return port_; }

  // The answer to a GET of `path`, or to a POST whose XML-RPC call names `method`. Requests
  // that match nothing are answered with 404.
  void answer_get(const std::string& path, const std::string& body, const std::string& type);
  void answer_call(const std::string& method, const std::string& document);
  // For a GET of `path`: sends `bytes` exactly as given (head and body, any framing), then ends
  // the connection, with the TLS close alert when `orderly`, otherwise by cutting it.
  void answer_get_raw(const std::string& path, const std::string& bytes, bool orderly = true);

  // A server that misbehaves: what it does after a request.
  struct raw_answer {
    std::string bytes{};      // sent exactly as given (head and body, any framing)
    int drip_ms = 0;          // > 0: `bytes` go out one byte at a time, this many ms apart
    std::string endless{};    // not empty: sent over and over after `bytes` until the client leaves
    bool close_after = true;  // end the connection then; otherwise hold it open, silent
    bool orderly = true;      // end it with the TLS close alert, otherwise cut it
  };
  // For the calls of `method` (a route "POST method") or the GETs of a path (a route "GET path"):
  // the n-th request gets answers[n], the last one again for any later request.
  void answer_raw(const std::string& route, std::vector<raw_answer> answers);
  // How the server ends every connection after each answer, whatever the route, as servers
  // that close their connections do: `after_ms` after the answer (requests that arrive meanwhile
  // are taken in and counted, never answered), in the chosen way.
  struct connection_ending {
    enum class way {
      kept,                   // not ended: keep-alive (the default)
      close_alert,            // the TLS close alert, then the end of the stream
      cut,                    // the end of the stream without a close alert
      reset,                  // a TCP reset
      half_close,             // the end of the stream in one direction; what arrives is still read
      reset_on_next_request,  // kept until the next request begins to arrive, then reset
    };
    way how = way::kept;
    int after_ms = 0;
    bool announce = false;  // the answers carry "Connection: close"
  };
  void end_connections(connection_ending ending);
  // How long a connection may wait for bytes (its first request too, and a connection that never
  // sends one) before the server ends it with the TLS close alert, as servers that end idle
  // connections do; for the connections accepted from now on. 30 s unless set.
  void set_idle_limit(std::chrono::milliseconds limit) { idle_limit_ms_ = int(limit.count()); }
  // Whole requests of one route received over a completed handshake, answered or not.
  [[nodiscard]] int received_of(const std::string& route) const;

  // The number of requests received over a completed handshake.
  [[nodiscard]] int requests() const { return request_count_.load(); }
  // The number of requests of one route ("POST method", "GET path") received so far.
  [[nodiscard]] int requests_of(const std::string& route) const;
  // TCP connections accepted, connections ended (by either side), and connections the client
  // ended with its TLS close alert.
  [[nodiscard]] int connections() const { return connection_count_.load(); }
  [[nodiscard]] int connections_ended() const { return ended_count_.load(); }
  [[nodiscard]] int close_alerts() const { return close_alert_count_.load(); }

  // The bytes of the last request that got the answer of answer_get(path) or
  // answer_call(method); empty when there was none.
  [[nodiscard]] std::string last_get(const std::string& path) const;
  [[nodiscard]] std::string last_call(const std::string& method) const;

 private:
  void accept_loop();
  void serve(int fd);
  // What a route is answered with: the bytes to send and how the connection goes on.
  struct canned {
    std::shared_ptr<const std::string> bytes;
    bool close_after = false;
    bool orderly = true;
    int drip_ms = 0;
    std::shared_ptr<const std::string> endless{};
  };
  void set_answer(const std::string& route, canned answer);
  // Sends one answer; false when the client has gone.
  bool send(ssl_st* ssl, const canned& answer);
  [[nodiscard]] canned answer_for(const std::string& route, const std::string& request);
  [[nodiscard]] std::string last_request(const std::string& route) const;
  // Ends the connection after an answer as `ending` says; `in` holds what arrived unread.
  void end_after_answer(ssl_st* ssl, int fd, const connection_ending& ending, std::string& in);
  // Counts the whole requests at the start of `in` as received and drops them.
  void count_unanswered(std::string& in);

  ssl_ctx_st* context_ = nullptr;
  int listen_fd_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  std::atomic<int> open_connections_{0};
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<canned>> answers_;  // route -> answers, in order
  std::map<std::string, std::size_t> answered_;         // route -> requests answered
  std::map<std::string, int> received_;                 // route -> whole requests received
  connection_ending ending_{};
  std::atomic<int> request_count_{0};
  std::atomic<int> connection_count_{0};
  std::atomic<int> idle_limit_ms_{30000};
  std::atomic<int> ended_count_{0};
  std::atomic<int> close_alert_count_{0};
  std::atomic<bool> stopping_{false};
  std::map<std::string, std::string> requests_;  // route -> last request
};
