#include "tarncli/net/api_connection.h"

#include <atomic>
#include <system_error>
#include <thread>

// A connection being opened on a thread of its own. Only that thread writes `result`; the owner
// reads it after joining the thread.
struct api_connection::opening {
  std::string host;
  std::atomic<bool> stop{false};
  std::atomic<bool> done{false};  // the thread has set `result` and ends
  std::unique_ptr<tls_connection> result;
  std::thread thread;
};

namespace {

using clock_type = std::chrono::steady_clock;

void finish(std::unique_ptr<tls_connection>& connection) {
  if (connection) connection->finish();
  connection.reset();
}

}  // namespace

api_connection::api_connection() = default;

api_connection::~api_connection() { close(); }

void api_connection::open_ahead(const std::string& host, int wait_ms, bool change_follows) {
  const bool have = (ahead_ && ahead_->host == host) || (kept_ && host_ == host);
  // A kept connection to a server that keeps connections open may carry the change itself.
  const server_habits& seen = habits_[host];
  const bool need_spare = change_follows && !(spare_ && spare_->host == host) &&
                          !(kept_ && host_ == host && seen.keeps_open && !seen.closes_silently);
  if (!have) close();
  if (have && !need_spare) return;
  // The context is made here, before two threads can open connections at once.
  if (!prepare_tls_context()) return;
  const auto start = [&host, wait_ms]() -> std::unique_ptr<opening> {
    auto next = std::make_unique<opening>();
    next->host = host;
    opening* target = next.get();
    try {
      next->thread = std::thread([target, wait_ms] {
        target->result = tls_connection::open(target->host, exchange_deadline(exchange_time_limit),
                                              wait_ms, &target->stop);
        target->done = true;
      });
    } catch (const std::system_error&) {
      return nullptr;  // no thread to spare: the connection is opened when the request goes out
    }
    return next;
  };
  if (!have) ahead_ = start();
  if (need_spare) {
    if (spare_) {
      std::unique_ptr<tls_connection> old = join(spare_);
      finish(old);
    }
    spare_ = start();
  }
}

void api_connection::reopen_if_closed(int wait_ms) {
  if (ahead_) {
    // A connection opened ahead and not used yet is idle too, once it is open. One whose opening
    // failed stays as it is: the request reports that failure (the server is not tried twice).
    if (!ahead_->done) return;
    if (ahead_->thread.joinable()) ahead_->thread.join();
    if (!ahead_->result || !ahead_->result->found_closed()) return;
    const std::string host = ahead_->host;
    std::unique_ptr<tls_connection> ended = join(ahead_);
    finish(ended);
    open_ahead(host, wait_ms);
    return;
  }
  if (!kept_ || !kept_->found_closed()) return;
  const std::string host = host_;
  // Found closed soon after its answer, by a server that never kept one for a second request:
  // the same habit take_open notes.
  server_habits& seen = habits_[host];
  if (!seen.keeps_open && clock_type::now() - kept_since_ < change_reuse_idle_limit)
    seen.closes_silently = true;
  finish(kept_);
  host_.clear();
  open_ahead(host, wait_ms);
}

std::string api_connection::open_host() const {
  if (kept_) return host_;
  if (ahead_) return ahead_->host;
  return {};
}

std::unique_ptr<tls_connection> api_connection::join(std::unique_ptr<opening>& ahead) {
  if (ahead->thread.joinable()) ahead->thread.join();
  std::unique_ptr<tls_connection> connection = std::move(ahead->result);
  ahead.reset();
  return connection;
}

void api_connection::close() {
  for (std::unique_ptr<opening>* ahead : {&ahead_, &spare_}) {
    if (!*ahead) continue;
    (*ahead)->stop = true;
    std::unique_ptr<tls_connection> connection = join(*ahead);
    finish(connection);
  }
  finish(kept_);
  host_.clear();
}

std::unique_ptr<tls_connection> api_connection::take_open(const std::string& host,
                                                          request_kind kind, bool& opening_failed,
                                                          bool& reused) {
  opening_failed = false;
  reused = false;
  std::unique_ptr<tls_connection> connection;
  // A change takes the connection opened for it beside the login check's; when that one could
  // not be opened, it goes over another new one.
  if (spare_ && (kind == request_kind::change || spare_->host != host)) {
    const bool ours = spare_->host == host;
    connection = join(spare_);
    if (!ours) finish(connection);
  }
  if (ahead_ && !connection) {
    const bool ours = ahead_->host == host;
    connection = join(ahead_);
    if (ours)
      opening_failed = !connection;
    else
      finish(connection);
  }
  if (kept_ && host_ != host) {
    finish(kept_);
    host_.clear();
  }
  server_habits& seen = habits_[host];
  if (!connection && !opening_failed && kept_) {
    const bool idle_briefly = clock_type::now() - kept_since_ < change_reuse_idle_limit;
    const bool allowed =
        !seen.closes_silently && (kind == request_kind::read || (seen.keeps_open && idle_briefly));
    if (allowed) {
      connection = std::move(kept_);
      host_.clear();
      reused = true;
      // A server may end an idle connection at any time; found before anything is written,
      // that costs a new connection and nothing else. Soon after its answer and before it ever
      // kept a connection for a second request, it tells that the server closes its connections
      // after each answer without saying so.
      if (connection->found_closed()) {
        if (!seen.keeps_open && idle_briefly) seen.closes_silently = true;
        finish(connection);
        reused = false;
      }
    }
  } else if (connection && connection->found_closed()) {
    finish(connection);
  }
  return connection;
}

void api_connection::keep(const std::string& host, std::unique_ptr<tls_connection> connection,
                          int answered) {
  server_habits& seen = habits_[host];
  if (answered >= 2) seen.keeps_open = true;
  if (seen.closes_silently) {
    finish(connection);
    return;
  }
  finish(kept_);
  kept_ = std::move(connection);
  host_ = host;
  kept_answered_ = answered;
  kept_since_ = clock_type::now();
}

http_answer api_connection::exchange(const std::string& host, std::string_view request,
                                     request_kind kind, int wait_ms,
                                     std::chrono::milliseconds time_limit, const body_form& form) {
  const exchange_deadline deadline(time_limit);
  bool opening_failed = false;
  bool reused = false;
  const int answered_before = kept_answered_;
  const auto idle_since = kept_since_;
  std::unique_ptr<tls_connection> connection = take_open(host, kind, opening_failed, reused);
  int answered = reused ? answered_before : 0;
  if (!connection && !opening_failed) connection = tls_connection::open(host, deadline, wait_ms);
  if (!connection) return {};

  // From the first byte on, the request counts as sent: the server may have it.
  const auto send = [&] {
    connection->set_deadline(deadline, wait_ms);
    return exchange_on(*connection, request, form);
  };
  http_answer answer = send();
  // The server ended the reused connection before a byte of an answer: it closed it as the
  // request went out, without taking the request up. A read goes out once more, over a new
  // connection; a change never does (it only reuses connections the rules trust).
  if (!answer.complete && reused && kind == request_kind::read && answer.head.empty() &&
      connection->ended_by_peer()) {
    server_habits& seen = habits_[host];
    if (!seen.keeps_open && clock_type::now() - idle_since < change_reuse_idle_limit)
      seen.closes_silently = true;
    finish(connection);
    answered = 0;
    connection = tls_connection::open(host, deadline, wait_ms);
    if (!connection) return answer;
    answer = send();
  }
  if (answer.reusable)
    keep(host, std::move(connection), answered + 1);
  else
    finish(connection);
  return answer;
}
