/*
 * Answers folder lookups from environment variables, where an empty value counts as unset, and
 * from the Linux /proc link to the running program.
 */
#include "common/platform.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

std::string env_or_empty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

}  // namespace

std::string profile_folder() {
  std::string p = env_or_empty("USERPROFILE");
  return p.empty() ? env_or_empty("HOME") : p;
}

std::string temp_folder() {
  for (const char* name : {"TEMP", "TMPDIR"}) {
    std::string v = env_or_empty(name);
    if (!v.empty()) return v;
  }
  return "/tmp";
}

std::string executable_folder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // If the link cannot be read, the result is the relative path of the current directory.
  if (ec) return ".";
  return exe.parent_path().string();
}
