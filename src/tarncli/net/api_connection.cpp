#include "tarncli/net/api_connection.h"

#include <atomic>
#include <system_error>
#include <thread>

// A connection being opened on a thread of its own. Only that thread writes `result`; the owner
// reads it after joining the thread.
struct api_connection::opening {
  std::string host;
  std::atomic<bool> stop{false};
  std::unique_ptr<tls_connection> result;
  std::thread thread;
};

api_connection::api_connection() = default;

api_connection::~api_connection() { close(); }

void api_connection::open_ahead(const std::string& host, int wait_ms) {
  if ((ahead_ && ahead_->host == host) || (kept_ && host_ == host)) return;
  close();
  // The context is made here, before two threads can open connections at once.
  if (!prepare_tls_context()) return;
  auto next = std::make_unique<opening>();
  next->host = host;
  opening* target = next.get();
  try {
    next->thread = std::thread([target, wait_ms] {
      target->result = tls_connection::open(target->host, exchange_deadline(exchange_time_limit),
                                            wait_ms, &target->stop);
    });
  } catch (const std::system_error&) {
    return;  // no thread to spare: the connection is opened when the request goes out
  }
  ahead_ = std::move(next);
}

void api_connection::close() {
  if (ahead_) {
    ahead_->stop = true;
    ahead_->thread.join();
    if (ahead_->result) ahead_->result->finish();
    ahead_.reset();
  }
  if (kept_) {
    kept_->finish();
    kept_.reset();
  }
  host_.clear();
}

std::unique_ptr<tls_connection> api_connection::take_open(const std::string& host,
                                                          bool& opening_failed) {
  opening_failed = false;
  std::unique_ptr<tls_connection> connection;
  if (ahead_) {
    ahead_->thread.join();
    if (ahead_->host == host) {
      connection = std::move(ahead_->result);
      opening_failed = !connection;
    } else if (ahead_->result) {
      ahead_->result->finish();
    }
    ahead_.reset();
  }
  if (kept_ && host_ == host && !connection && !opening_failed) connection = std::move(kept_);
  if (kept_) kept_->finish();  // a connection to another server
  kept_.reset();
  host_.clear();
  // A server may end an idle connection at any time; found before anything is written, that
  // costs a new connection and nothing else.
  if (connection && connection->found_closed()) {
    connection->finish();
    connection.reset();
  }
  return connection;
}

http_answer api_connection::exchange(const std::string& host, std::string_view request, int wait_ms,
                                     std::chrono::milliseconds time_limit, const body_form& form) {
  const exchange_deadline deadline(time_limit);
  bool opening_failed = false;
  std::unique_ptr<tls_connection> connection = take_open(host, opening_failed);
  if (!connection && !opening_failed) connection = tls_connection::open(host, deadline, wait_ms);
  if (!connection) return {};
  connection->set_deadline(deadline, wait_ms);
  // From the first byte on, the request counts as sent: whatever happens now, it is not sent
  // again, and the connection is not used again unless its answer arrives whole.
  if (!connection->write_all(request)) return {};
  http_answer answer = read_http_answer(
      [&](char* buffer, std::size_t size) { return connection->read_some(buffer, size); }, form);
  answer.resumed = connection->resumed();
  if (answer.reusable) {
    host_ = host;
    kept_ = std::move(connection);
  } else {
    connection->finish();
  }
  return answer;
}
