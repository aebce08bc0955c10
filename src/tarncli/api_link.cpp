/*
 * Keeps the passed login, the keyring password and the state of the version gate for commands that
 * may run side by side. Each public method takes the mutex for its whole access to these fields,
 * while `connection` lies outside that lock. Lookups hand out copies, so no caller holds a
 * reference into guarded data.
 */
#include "tarncli/api_link.h"

#include "common/text.h"

api_link::~api_link() {
  const std::lock_guard<std::mutex> lock(mutex_);
  clear_login_data();
  wipe(stored_password_);
}

bool api_link::stored_password(const std::string& server_name, const std::string& login_name,
                               std::string& password) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  // An empty stored password means that nothing is kept, so it does not match even for equal
  // names.
  if (stored_password_.empty() || server_name != stored_server_name_ ||
      login_name != stored_login_name_)
    return false;
  // The old content is wiped before reserve, which may move to a new buffer and free the old one
  // with its bytes still in it.
  wipe(password);
  password.reserve(stored_password_.size());
  password.assign(stored_password_);
  return true;
}

void api_link::keep_stored_password(const std::string& server_name, const std::string& login_name,
                                    const std::string& password) {
  const std::lock_guard<std::mutex> lock(mutex_);
  wipe(stored_password_);
  stored_server_name_ = server_name;
  stored_login_name_ = login_name;
  stored_password_.reserve(password.size());
  stored_password_.assign(password);
}

void api_link::forget_stored_password() {
  const std::lock_guard<std::mutex> lock(mutex_);
  wipe(stored_password_);
  stored_password_.clear();
  stored_server_name_.clear();
  stored_login_name_.clear();
}

std::optional<api_client> api_link::logged_in(const std::string& server_name,
                                              const std::string& login_name,
                                              const std::string& password) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!client_ || server_name != server_name_ || login_name != login_name_ || password != password_)
    return std::nullopt;
  return client_;
}

bool api_link::has_login() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return client_.has_value();
}

void api_link::remember_login(const std::string& server_name, const std::string& login_name,
                              const std::string& password, const api_client& client) {
  const std::lock_guard<std::mutex> lock(mutex_);
  clear_login_data();
  client_.emplace(client);
  // Drops what belongs to the finished call. The connection pointer is cleared too, so a caller of
  // logged_in must set one before sending.
  client_->params.clear();
  client_->answer_head.clear();
  client_->answer_body.clear();
  client_->answer_complete = false;
  client_->connection = nullptr;
  client_->change_after_login = false;
  server_name_ = server_name;
  login_name_ = login_name;
  password_.reserve(password.size());
  password_.assign(password);
}

void api_link::note_version_gate(bool passed, std::chrono::steady_clock::time_point due) {
  const std::lock_guard<std::mutex> lock(mutex_);
  gate_passed_ = passed;
  gate_due_ = due;
}

// Fresh needs both a pass and time left; at exactly `due` the gate already counts as due.
bool api_link::version_gate_fresh() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return gate_passed_ && std::chrono::steady_clock::now() < gate_due_;
}

std::chrono::steady_clock::time_point api_link::version_gate_due() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return gate_due_;
}

void api_link::forget_login() {
  {
    // The inner block releases the mutex before the connection is closed, so other commands need
    // not wait for that. The password kept from the keyring stays.
    const std::lock_guard<std::mutex> lock(mutex_);
    clear_login_data();
  }
  connection.close();
}

// Takes no lock itself: callers already hold the mutex, and locking it twice in one thread is not
// allowed.
void api_link::clear_login_data() {
  client_.reset();
  server_name_.clear();
  login_name_.clear();
  wipe(password_);
}
