#pragma once
// The provider sandbox with a customer's login data stored, for the suites that drive one page
// with the real tarncli: the sandbox, a private profile folder, and the settings file holding
// the login that every tool run uses.

#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "demo_window.h"

class demo_account {
 public:
  // Starts the sandbox, points tarnwick and tarncli at it and stores the login of `name`.
  void start(const std::string& name = "demo") {
    sandbox_ = std::make_unique<sandbox_process>();
    use_sandbox_profile(*sandbox_, home_);
    log_in_as(name);
  }

  // Stores another login, as a successful login of that account would.
  void log_in_as(const std::string& name) const {
    if (!store_login(QByteArray::fromStdString(name)))
      throw std::runtime_error("cannot write the settings file");
  }

  void stop() { stop_sandbox(sandbox_); }

  [[nodiscard]] sandbox_process& sandbox() const { return *sandbox_; }

  // The calls of one API method since the last reset, in order.
  [[nodiscard]] std::vector<sandbox_call> calls_of(std::string_view method) const {
    std::vector<sandbox_call> found;
    for (sandbox_call& call : sandbox_->calls())
      if (call.method == method) found.push_back(std::move(call));
    return found;
  }

 private:
  QTemporaryDir home_;
  std::unique_ptr<sandbox_process> sandbox_;
};

// The members of a call after the login name and password, in request order.
[[nodiscard]] inline std::vector<std::pair<std::string, std::string>> command_params(
    const sandbox_call& call) {
  if (call.params.size() < 2) return {};
  return {call.params.begin() + 2, call.params.end()};
}

// The value of one member of a call; nothing when the call lacks it.
[[nodiscard]] inline std::optional<std::string> call_param(const sandbox_call& call,
                                                           std::string_view name) {
  for (const auto& [key, value] : call.params)
    if (key == name) return value;
  return std::nullopt;
}
