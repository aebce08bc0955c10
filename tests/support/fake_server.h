#pragma once
// A small HTTPS server for tests that misbehave in ways the provider sandbox cannot: it answers
// each connection with a script of its own (tests only, POSIX, OpenSSL).

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/unique_fd.h"

// What the server does on one connection, after reading the request (head and Content-Length
// body) or, with `answer_at_once`, right after the handshake.
struct fake_reply {
  std::string bytes{};      // sent first
  int drip_ms = 0;          // > 0: `bytes` go out one byte at a time, this many ms apart
  std::string endless{};    // not empty: sent over and over after `bytes` until the client leaves
  bool close_after = true;  // close once `bytes` are out; otherwise hold the connection open
  bool answer_at_once = false;
};

// Which certificate the server presents.
enum class fake_certificate {
  valid,       // the sandbox's certificate for localhost and 127.0.0.1
  other_name,  // the sandbox's certificate for another host name
  unknown_ca,  // a certificate for localhost, signed by a CA nobody trusts
  expired,     // a certificate for localhost by the sandbox's CA, expired yesterday
};

// A server on a loopback port. Connection i gets replies[i], the last reply again for any later
// connection. `key_folder` holds the sandbox's CA and certificates (its state folder).
class fake_server {
 public:
  fake_server(const std::string& key_folder, fake_certificate certificate,
              std::vector<fake_reply> replies);
  ~fake_server();
  fake_server(const fake_server&) = delete;
  fake_server& operator=(const fake_server&) = delete;

  [[nodiscard]] int port() const { return port_; }
  // The number of requests received over a completed handshake.
  [[nodiscard]] int requests() const { return requests_.load(); }

  struct tls;

 private:
  void serve();
  void answer(int fd, const fake_reply& reply);

  std::unique_ptr<tls> tls_;
  std::vector<fake_reply> replies_;
  unique_fd listen_fd_;
  unique_fd stop_read_;  // readable once the server stops
  unique_fd stop_write_;
  int port_ = 0;
  std::atomic<int> requests_{0};
  std::thread thread_;
};

// An HTTP answer with a Content-Length head: `status` ("200 OK"), extra header lines, the body.
std::string http_reply(const std::string& status, const std::string& body,
                       const std::string& extra_headers = {});
