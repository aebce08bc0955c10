// The session's reading of its requests on arbitrary input: request lines, counts, bounds and
// input that ends anywhere. The commands run offline (nothing is sent), so every input ends in
// a clean exit status and the answers keep to their frame: "done S N" LF and N bytes.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "tarncli/session.h"
#include "tarncli/tool_output.h"

namespace {

command_actions offline_actions() {
  command_actions actions;
  actions.update_client = [] { return false; };
  actions.check_client_version = [](bool) { return client_version::outdated; };
  actions.check_login = [](const std::string&, const std::string&, const std::string&,
                           api_client&) {
    write_line(connection_failed_text);
    return false;
  };
  actions.check_auth = actions.check_login;
  actions.run_api_command = [](int, const std::vector<std::string>&, const std::string&,
                               api_client&) { return true; };
  return actions;
}

// Checks that `out` is a sequence of whole answers.
bool whole_answers(const std::string& out) {
  std::size_t at = 0;
  while (at < out.size()) {
    int status = 0;
    std::size_t size = 0;
    int used = 0;
    if (std::sscanf(out.c_str() + at, "done %d %zu\n%n", &status, &size, &used) != 2 || used == 0)
      return false;
    at += static_cast<std::size_t>(used) + size;
  }
  return at == out.size();
}

// The session looks for its settings file in the per-user folder: that of a private profile,
// never the user's own.
std::string private_folder;

void use_private_profile() {
  std::string& folder = private_folder;
  folder = "/tmp/fuzz-session-XXXXXX";
  if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp == '/')
    folder = std::string(tmp) + "/fuzz-session-XXXXXX";
  if (!::mkdtemp(folder.data())) std::abort();
  ::setenv("USERPROFILE", folder.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  ::unsetenv("TARNCLI_CONFIG");
  ::unsetenv("TARNCLI_ACCOUNT");
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::unsetenv("XDG_RUNTIME_DIR");
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(private_folder, ec);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool private_profile = (use_private_profile(), true);
  static_cast<void>(private_profile);
  static const command_actions actions = offline_actions();
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  if (!in || !out) std::abort();
  std::fwrite(data, 1, size, in);
  std::fflush(in);
  std::rewind(in);
  // A regular file is always ready: the limits of time never come into play here.
  const int status = run_session("", fileno(in), fileno(out), {}, actions);
  std::string written;
  std::rewind(out);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
    written.append(buffer, n);
  std::fclose(in);
  std::fclose(out);
  if ((status != 0 && status != 2) || !whole_answers(written)) std::abort();
  return 0;
}
