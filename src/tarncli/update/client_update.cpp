#include "tarncli/update/client_update.h"

#include <optional>
#include <string>
#include <string_view>

#include "common/endpoints.h"
#include "common/platform.h"
#include "tarncli/net/diagnostics.h"
#include "tarncli/net/https_get.h"
#include "tarncli/run_output.h"
#include "tarncli/tool_output.h"
#include "tarncli/update/setup_program.h"
#include "tarncli/update/version_check.h"
#include "tarncli/update/version_numbers.h"

namespace {

constexpr std::string_view update_refused_text =
    "error: The update failed its verification and was not started.";
// After "Downloading new Files..." every way the update can end short has its own line: the
// customer never sees the tool stop without a word.
constexpr std::string_view version_not_fetched_text =
    "error: The published version could not be downloaded.";
constexpr std::string_view version_unreadable_text =
    "error: The published version could not be read.";
constexpr std::string_view setup_not_fetched_text =
    "error: The setup program could not be downloaded.";

std::string setup_name(std::string_view version) {
  return "Quellar_Tarnwick_Setup_" + std::string(version) + ".exe";
}

// Downloads `name` into a fresh private folder, verifies its signature and starts it. Every
// failure after the folder exists removes the folder again, so nothing unverified stays behind.
bool download_verify_and_start(const std::string& name) {
  const std::string folder = make_private_folder(temp_folder());
  if (folder.empty()) {
    report_failure("error: Unable to create a folder for the update!");
    return false;
  }
  unique_fd file = create_private_file(folder, name);
  if (!file.valid()) {
    remove_private_file(folder, name);
    report_failure("error: Unable to create a folder for the update!");
    return false;
  }
  const std::string url = endpoints().download_base + name;
  // A download that fails, or that is cut short, leaves nothing behind.
  if (!https_get_to_file(url, file.get())) {
    file.reset();
    remove_private_file(folder, name);
    report_failure(setup_not_fetched_text);
    write_failure_reason();
    return false;
  }
  // A missing signature, no configured signer key or a signature that does not match all mean
  // the downloaded program is not known to come from the maker: it is never started.
  std::optional<std::string> signature = https_get_text(url + ".sig");
  const bool verified =
      signature && verify_file_signature(file.get(), *signature, endpoints().update_signer_key);
  // The setup is closed before it is started: a program still open for writing cannot run.
  file.reset();
  if (!verified) {
    remove_private_file(folder, name);
    report_failure(update_refused_text);
    return false;
  }
  write_line("Executing update");
  if (!start_program(folder + "/" + name)) {
    remove_private_file(folder, name);
    report_failure("error: The update could not be started.");
    return false;
  }
  return true;
}

}  // namespace

bool update_client() {
  // An unreadable version file goes on to the download, which then finds nothing to fetch.
  if (check_client_version(false) == client_version::current) return false;
  write_line("Downloading new Files...");
  const std::optional<std::string> version = fetch_published_version_line();
  if (!version) {
    report_failure(version_not_fetched_text);
    write_failure_reason();
    return false;
  }
  // The signature covers the setup's bytes only, not its version: a download server that names
  // an older setup on this second fetch must not get it started.
  const std::optional<version_numbers> numbers = read_version_numbers(*version);
  if (!numbers) {
    report_failure(version_unreadable_text);
    return false;
  }
  if (!is_newer_version(*numbers, current_version_numbers())) {
    report_failure(update_refused_text);
    return false;
  }
  // The version names the file on the server and on disk; refuse anything that could change
  // either place.
  if (!is_safe_version_name(*version)) {
    report_failure("error: The published version does not name a setup program.");
    return false;
  }
  return download_verify_and_start(setup_name(*version));
}
