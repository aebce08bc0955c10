#include "tarncli/login.h"

#include <optional>
#include <string>
#include <string_view>

#include "common/apitypes.h"
#include "common/endpoints.h"
#include "common/platform.h"
#include "tarncli/https_get.h"
#include "tarncli/tool_output.h"
#include "tarncli/update.h"
#include "tarncli/vantel_api.h"
#include "tarncli/version_check.h"
#include "tarncli/xml_parse.h"

namespace {

constexpr std::string_view version_file = "version.txt";
constexpr std::string_view connection_error = "\r\nerror: Unable to connect to the server!\r\n";

// The first line of the published version file. Nothing when no answer arrived or when the line
// cannot be read as a version: such a file is handled like one that could not be fetched.
struct published_version {
  std::string text;
  version_numbers numbers{};
};

std::optional<published_version> fetch_published_version() {
  std::optional<std::string> body =
      https_get_text(endpoints().download_base + std::string(version_file));
  if (!body) return std::nullopt;
  published_version v{std::string(first_line(*body)), {}};
  std::optional<version_numbers> numbers = read_version_numbers(v.text);
  if (!numbers) return std::nullopt;
  v.numbers = *numbers;
  return v;
}

std::string setup_name(std::string_view version) {
  return "Quellar_Tarnwick_Setup_" + std::string(version) + ".exe";
}

// The login check shared by check_login and check_auth; `announce` chooses debug.check_auth.
bool run_login_check(const std::string& server_name, const std::string& login_name,
                     const std::string& password, TVantelApi& client, bool announce) {
  if (check_client_version(true)) {
    write_line(connection_error);
    return false;
  }
  serverdata entry;
  {
    const serverlist list;
    list.find_server(server_name, entry);
  }
  // An unknown server name leaves no host: there is nobody to send the login data to.
  bool ok = false;
  if (!entry.host.empty()) {
    ok = announce ? client.debug_check_auth(entry.host, entry.path, login_name, password,
                                            std::string(apitypes::client_name),
                                            std::string(apitypes::client_version))
                  : client.debug_get_api_version(entry.host, entry.path, login_name, password);
  }
  if (ok) {
    write_line("\r\nConnection successful!\r\n");
    return true;
  }
  if (!check_fault(parse_members(client.answer_body))) write_line(connection_error);
  return false;
}

// Downloads `name` into a fresh private folder, verifies its signature and starts it. Every
// failure after the folder exists removes the folder again, so nothing unverified stays behind.
bool download_verify_and_start(const std::string& name) {
  const std::string folder = make_private_folder(temp_folder());
  if (folder.empty()) {
    write_line("error: Unable to create a folder for the update!");
    return false;
  }
  unique_fd file = create_private_file(folder, name);
  if (!file.valid()) {
    remove_private_file(folder, name);
    write_line("error: Unable to create a folder for the update!");
    return false;
  }
  const std::string url = endpoints().download_base + name;
  if (!https_get_to_file(url, file.get())) {
    file.reset();
    remove_private_file(folder, name);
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
    write_line("error: The update failed its verification and was not started.");
    return false;
  }
  write_line("Executing update");
  if (!start_program(folder + "/" + name)) {
    remove_private_file(folder, name);
    write_line("error: The update could not be started.");
    return false;
  }
  return true;
}

}  // namespace

bool check_login(const std::string& server_name, const std::string& login_name,
                 const std::string& password, TVantelApi& client) {
  return run_login_check(server_name, login_name, password, client, false);
}

bool check_auth(const std::string& server_name, const std::string& login_name,
                const std::string& password, TVantelApi& client) {
  return run_login_check(server_name, login_name, password, client, true);
}

bool check_client_version(bool quiet) {
  std::optional<published_version> latest = fetch_published_version();
  if (!latest) {
    if (!quiet) write_line("error: Connection failed!");
    return true;
  }
  if (!quiet)
    write_line("Current version : " + std::string(apitypes::client_version) +
               "\r\nLatest version  : " + latest->text + "\r\n");
  // The current version is a constant of the right form, so it always reads.
  const version_numbers current = *read_version_numbers(apitypes::client_version);
  if (is_newer_version(latest->numbers, current)) {
    write_line(quiet ? "error: Current Version is outdated! Please update."
                     : "Current Version is outdated!");
    return true;
  }
  if (!quiet) write_line("No update needed.");
  return false;
}

bool update_client() {
  if (!check_client_version(false)) return false;
  write_line("Downloading new Files...");
  std::optional<std::string> body =
      https_get_text(endpoints().download_base + std::string(version_file));
  if (!body) return false;
  const std::string version(first_line(*body));
  // The version names the file on the server and on disk; refuse anything that could change
  // either place.
  if (!is_safe_version_name(version)) {
    write_line("error: The published version does not name a setup program.");
    return false;
  }
  return download_verify_and_start(setup_name(version));
}
