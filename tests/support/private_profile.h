#pragma once
// A test program's own profile: before its tests run, the per-user folder, the profile folder and
// the session bus are pointed away from the user's, so that no test (and no tarncli it starts)
// reads, moves or changes the user's settings or desktop keyring. Tests that want a keyring or
// a profile of their own set it in the child's environment.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

class private_profile_environment : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ = (std::filesystem::temp_directory_path() / "tarn-profile-XXXXXX").string();
    if (!::mkdtemp(folder_.data())) throw std::runtime_error("mkdtemp failed");
    ::setenv("USERPROFILE", folder_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
    for (const char* name :
         {"TARNCLI_CONFIG", "TARNCLI_ACCOUNT", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"})
      ::unsetenv(name);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

 private:
  std::string folder_;
};

// Registers the environment once per program (include from one source file of the program).
#define TARN_USE_PRIVATE_PROFILE()                                            \
  namespace {                                                                 \
  [[maybe_unused]] ::testing::Environment* const private_profile_registered = \
      ::testing::AddGlobalTestEnvironment(new private_profile_environment);   \
  }
