#pragma once
// Runs the real tarncli against the sandbox with a profile of its own: HOME, the per-user folder
// (XDG_CONFIG_HOME), the key file's data folder and the current folder all lie in the test's
// temporary folder, so the user's own settings and keyring are never touched.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "login_run.h"

class account_run : public login_run {
 public:
  using environment = std::vector<std::pair<std::string, std::string>>;

 protected:
  void SetUp() override {
    login_run::SetUp();
    std::filesystem::remove(config_path());  // the current folder holds no config.ini
    std::filesystem::create_directories(home());
  }

  [[nodiscard]] std::string home() const { return dir + "/home"; }
  [[nodiscard]] std::string folder() const { return dir + "/xdg/tarnwick"; }
  [[nodiscard]] std::string account_file(const std::string& account) const {
    return account == "default" ? folder() + "/config.ini"
                                : folder() + "/accounts/" + account + ".ini";
  }

  // The environment of every run; `extra` adds or replaces entries.
  [[nodiscard]] environment run_environment(const environment& extra) const {
    environment env = {{"TARNWICK_ENDPOINTS", endpoints_path},
                       {"TEMP", temp},
                       {"HOME", home()},
                       {"USERPROFILE", ""},
                       {"XDG_DATA_HOME", dir + "/data"},
                       {"XDG_CONFIG_HOME", dir + "/xdg"},
                       {"TARNCLI_CONFIG", ""},
                       {"TARNCLI_ACCOUNT", ""},
                       {"TARNWICK_SETUP_MARK", mark_path()}};
    for (const auto& [key, value] : extra) {
      bool replaced = false;
      for (auto& entry : env)
        if (entry.first == key) {
          entry.second = value;
          replaced = true;
        }
      if (!replaced) env.emplace_back(key, value);
    }
    return env;
  }

  // tarncli with these arguments (no options string is added).
  tool_result run(const std::vector<std::string>& args, const std::string& stdin_text = {},
                  const environment& extra = {}) {
    std::vector<std::string> argv{tarncli_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, stdin_text, run_environment(extra), dir);
  }

  // As run, standard error joined to standard output.
  tool_result run_with_errors(const std::vector<std::string>& args, const environment& extra = {}) {
    std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", tarncli_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, {}, run_environment(extra), dir);
  }

  [[nodiscard]] static std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The password the sandbox received with the last call.
  static std::string last_password_sent() {
    const std::vector<sandbox_call> calls = sandbox->calls();
    if (calls.empty()) return "(no call)";
    for (const auto& [key, value] : calls.back().params)
      if (key == "password") return value;
    return "(no password)";
  }
};

inline const std::string demo_params = "'serv' => 'Sandbox'; 'name' => 'demo';";
inline const std::string empty_params = "'serv' => 'Sandbox'; 'name' => 'empty';";
