#include "tarncli/update/version_check.h"

#include <string_view>

#include "common/apitypes.h"
#include "common/endpoints.h"
#include "tarncli/net/diagnostics.h"
#include "tarncli/net/https_get.h"
#include "tarncli/run_output.h"
#include "tarncli/tool_output.h"
#include "tarncli/update/version_numbers.h"

namespace {

constexpr std::string_view version_file = "version.txt";

// The version line as it may be shown: without control characters (CR, ESC, ...), which would
// let the server's text start a line of its own in what tarnwick reads, or steer a terminal.
std::string printable(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (char c : line)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
  return out;
}

}  // namespace

std::optional<std::string> fetch_published_version_line() {
  std::optional<std::string> body =
      https_get_text(endpoints().download_base + std::string(version_file));
  if (!body) return std::nullopt;
  return std::string(first_line(*body));
}

client_version check_client_version(bool quiet) {
  // A version file whose line cannot be read as a version is handled like one that could not be
  // fetched.
  const std::optional<std::string> latest = fetch_published_version_line();
  const std::optional<version_numbers> numbers =
      latest ? read_version_numbers(*latest) : std::nullopt;
  if (!numbers) {
    if (latest) note_failure_cause("the version file's first line is not a version");
    if (!quiet) report_failure_with_reason("error: Connection failed!");
    return client_version::unreadable;
  }
  if (!quiet)
    write_line("Current version : " + std::string(apitypes::client_version) +
               "\r\nLatest version  : " + printable(*latest) + "\r\n");
  if (is_newer_version(*numbers, current_version_numbers())) {
    if (quiet)
      report_failure("error: Current Version is outdated! Please update.");
    else
      write_line("Current Version is outdated!");
    return client_version::outdated;
  }
  if (!quiet) write_line("No update needed.");
  return client_version::current;
}
