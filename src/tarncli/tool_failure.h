#pragma once
// An unexpected failure inside a command (an output file that cannot be created, a date that
// cannot be read). main() reports it and ends the run with a non-zero exit status.

#include <stdexcept>
#include <string>

class tool_failure : public std::runtime_error {
 public:
  // kind: what went wrong in a word or two ("file error", "date error");
  // message: names the file or value concerned.
  tool_failure(std::string kind, const std::string& message)
      : std::runtime_error(message), kind_(std::move(kind)) {}
  [[nodiscard]] const std::string& kind() const { return kind_; }

 private:
  std::string kind_;
};
