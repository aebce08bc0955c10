#include "tarncli/update/version_check.h"

#include <string_view>

#include "common/apitypes.h"
#include "common/endpoints.h"
#include "tarncli/net/https_get.h"
#include "tarncli/run_output.h"
#include "tarncli/tool_output.h"
#include "tarncli/update/version_numbers.h"

namespace {

constexpr std::string_view version_file = "version.txt";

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
    if (!quiet) report_failure("error: Connection failed!");
    return client_version::unreadable;
  }
  if (!quiet)
    write_line("Current version : " + std::string(apitypes::client_version) +
               "\r\nLatest version  : " + *latest + "\r\n");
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
