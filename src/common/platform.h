#pragma once
// Small platform helpers shared by both programs.

#include <string>

// USERPROFILE if set, else HOME.
[[nodiscard]] std::string profile_folder();
// TEMP if set, else TMPDIR, else /tmp.
[[nodiscard]] std::string temp_folder();
// The folder of the running executable.
[[nodiscard]] std::string executable_folder();
