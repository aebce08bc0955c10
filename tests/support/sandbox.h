#pragma once
// The provider sandbox (sandbox/provider.py) as a child process of a test, and its control
// endpoint (tests only, POSIX).

#include <sys/types.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One XML-RPC call as the sandbox logged it: the method and every member of the request's
// struct, in request order (login and password included), values as received.
struct sandbox_call {
  std::string method;
  std::vector<std::pair<std::string, std::string>> params;
};

// Starts provider.py in a fresh temporary state folder and waits for its ready line; the
// destructor stops it with SIGTERM, waits for it and removes the folder. Throws
// std::runtime_error when the sandbox does not come up or a control request fails.
class sandbox_process {
 public:
  explicit sandbox_process(std::vector<std::string> extra_args = {});
  ~sandbox_process();
  sandbox_process(const sandbox_process&) = delete;
  sandbox_process& operator=(const sandbox_process&) = delete;

  const std::string& endpoints_path() const { return endpoints_path_; }
  const std::string& state_dir() const { return state_dir_; }
  int api_port() const { return api_port_; }
  int download_port() const { return download_port_; }
  int control_port() const { return control_port_; }

  void set_switch(const std::string& name, const std::string& value);
  // Initial data, switches as started, no canned answers, empty call log.
  void reset();
  // Every later call of `method` gets `document` as its answer body; an empty document removes it.
  void set_canned(const std::string& method, const std::string& document);
  std::vector<sandbox_call> calls();
  void clear_calls();

 private:
  std::string control(const std::string& verb, const std::string& target, const std::string& body);
  void stop_and_clean();

  pid_t pid_ = -1;
  int ready_fd_ = -1;
  int life_fd_ = -1;  // write end of the sandbox's standard input; closing it stops the sandbox
  std::string state_dir_;
  std::string endpoints_path_;
  int api_port_ = 0;
  int download_port_ = 0;
  int control_port_ = 0;
};

// Reads the text of GET /calls: one line per call, the method, then for each member a TAB and
// name=value, with backslash, TAB, CR and LF written as \\, \t, \r and \n.
std::vector<sandbox_call> parse_sandbox_calls(std::string_view text);
