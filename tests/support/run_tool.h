#pragma once
// Runs a program as a child process and collects its standard output and standard error (tests
// only, POSIX).

#include <string>
#include <utility>
#include <vector>

struct tool_result {
  std::string out;       // everything the child wrote to standard output
  std::string err;       // everything it wrote to standard error
  int exit_status = 0;   // exit code, or 128 + signal number
  long max_rss_kib = 0;  // peak resident set size of the child
  double cpu_ms = 0;     // processor time of the child, user and system
};

// Starts argv[0] with argv (no shell), writes stdin_text to its standard input and closes it,
// reads standard output to the end. extra_env entries are added to (or replace in) the
// environment; an empty cwd keeps the current folder.
tool_result run_program(const std::vector<std::string>& argv, const std::string& stdin_text = {},
                        const std::vector<std::pair<std::string, std::string>>& extra_env = {},
                        const std::string& cwd = {});

// build/bin/tarncli of the build these tests belong to.
std::string tarncli_path();
// Absolute path of sandbox/provider.py.
std::string sandbox_script();
// The Python interpreter found at configure time.
std::string python3_path();
// A loopback port on which nothing listens (bound once, then released).
int closed_port();
// A fresh private folder below the temporary folder, removed by the caller when done.
std::string make_temp_folder(const std::string& prefix);

// The environment of a tool run that must not see the user's own settings: the per-user folder
// below `folder`/xdg, and neither TARNCLI_CONFIG nor TARNCLI_ACCOUNT.
std::vector<std::pair<std::string, std::string>> own_settings_environment(
    const std::string& folder);
// What a run in that environment writes when it finds no settings file at all, in a current
// folder without config.ini.
std::string no_settings_line(const std::string& folder);
