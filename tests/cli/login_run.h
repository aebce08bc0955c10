#pragma once
// Runs the real tarncli against a sandbox of its own: a private temporary folder (TEMP, data
// folder, settings file, mark file of the setup) and the sandbox's endpoint settings, which a
// test may vary by writing a copy with some keys changed.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_tool.h"
#include "support/sandbox.h"

class login_run : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { sandbox = std::make_unique<sandbox_process>(); }
  static void TearDownTestSuite() { sandbox.reset(); }

  void SetUp() override {
    sandbox->reset();
    dir = make_temp_folder("tarn-login");
    temp = dir + "/temp";
    std::filesystem::create_directory(temp);
    std::filesystem::create_directory(dir + "/data");
    endpoints_path = sandbox->endpoints_path();
    write_config("");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // A settings file with the given [login] lines (empty: a file without login data).
  void write_config(const std::string& login_lines) {
    std::ofstream(config_path()) << "[login]\n" << login_lines;
  }
  void write_demo_config(const std::string& pass = "demo") {
    write_config("name=demo\npass=" + pass + "\nserv=Sandbox\n");
  }
  [[nodiscard]] std::string config_path() const { return dir + "/config.ini"; }
  [[nodiscard]] std::string mark_path() const { return dir + "/setup-ran"; }

  // Points the tool at a copy of the sandbox's endpoint settings with `changes` applied; a key
  // changed to "" is left out. Relative paths of the original are made absolute.
  void use_endpoints(const std::map<std::string, std::string>& changes) {
    std::ifstream in(sandbox->endpoints_path());
    std::ostringstream out;
    const std::filesystem::path state =
        std::filesystem::path(sandbox->endpoints_path()).parent_path();
    std::string line;
    while (std::getline(in, line)) {
      const std::size_t eq = line.find('=');
      if (eq == std::string::npos) {
        out << line << "\n";
        continue;
      }
      std::string key = line.substr(0, eq);
      std::string value = line.substr(eq + 1);
      auto trim = [](std::string& s) {
        s.erase(0, s.find_first_not_of(" \t"));
        s.erase(s.find_last_not_of(" \t\r") + 1);
      };
      trim(key);
      trim(value);
      if ((key == "ca_file" || key == "update_signer_key") && !value.empty() &&
          std::filesystem::path(value).is_relative())
        value = (state / value).string();
      if (auto it = changes.find(key); it != changes.end()) value = it->second;
      if (!value.empty()) out << key << " = " << value << "\n";
    }
    endpoints_path = dir + "/endpoints.ini";
    std::ofstream(endpoints_path) << out.str();
  }

  // Runs tarncli with the three arguments; the options string names the test's settings file.
  tool_result tarncli(const std::string& command, const std::string& params,
                      const std::string& stdin_text = {}) {
    return run_program({tarncli_path(), command, params, "'config_file'=>'" + config_path() + "';"},
                       stdin_text,
                       {{"TARNWICK_ENDPOINTS", endpoints_path},
                        {"TEMP", temp},
                        {"XDG_DATA_HOME", dir + "/data"},
                        {"TARNWICK_SETUP_MARK", mark_path()}},
                       dir);
  }

  // The method names of the API calls the sandbox received, in order.
  static std::vector<std::string> called_methods() {
    std::vector<std::string> methods;
    for (const sandbox_call& c : sandbox->calls()) methods.push_back(c.method);
    return methods;
  }

  static inline std::unique_ptr<sandbox_process> sandbox;
  std::string dir;
  std::string temp;
  std::string endpoints_path;
};

// The tool's lines joined with CR LF, each line ending in CR LF.
inline std::string crlf_lines(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}
