#include "tarncli/api_link.h"

const api_client* api_link::logged_in(const std::string& server_name, const std::string& login_name,
                                      const std::string& password) const {
  if (!client_ || server_name != server_name_ || login_name != client_->login ||
      password != client_->password)
    return nullptr;
  return &*client_;
}

void api_link::remember_login(const std::string& server_name, const api_client& client) {
  client_.emplace(client);
  client_->params.clear();
  client_->answer_head.clear();
  client_->answer_body.clear();
  client_->answer_complete = false;
  client_->connection = nullptr;
  server_name_ = server_name;
}

void api_link::forget_login() {
  client_.reset();
  server_name_.clear();
  connection.close();
}
