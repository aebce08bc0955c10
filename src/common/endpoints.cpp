/*
 * Works out which hosts, URLs and key files the process uses and keeps them in one slot. The first
 * call of endpoints() fills the slot unless use_endpoints has done so before; later calls read it
 * without touching the disk. The INI file is laid over the defaults, so one that cannot be loaded
 * leaves them all standing. split_host_port shares none of this state and only cuts a host string
 * in two.
 */
#include "common/endpoints.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "common/ini_file.h"
#include "common/platform.h"

namespace {

namespace fs = std::filesystem;

std::optional<endpoint_settings>& chosen_settings() {
  static std::optional<endpoint_settings> settings;
  return settings;
}

endpoint_settings resolve_endpoints() {
  const char* named = std::getenv("TARNWICK_ENDPOINTS");
  // A path named here wins even when it cannot be loaded: the defaults apply then, and
  // endpoints.ini is not tried.
  if (named && *named) return load_endpoints(named);
  std::error_code ec;
  const fs::path beside = fs::path(executable_folder()) / "endpoints.ini";
  if (fs::is_regular_file(beside, ec)) return load_endpoints(beside.string());
  return {};
}

}  // namespace

endpoint_settings load_endpoints(const std::string& ini_path) {
  endpoint_settings settings;
  ini_file ini;
  if (!ini.load(ini_path)) return settings;
  settings.source = ini_path;

  const fs::path folder = fs::absolute(fs::path(ini_path)).parent_path();
  const auto text = [&](std::string_view key, std::string& field) {
    std::string v = ini.get("endpoints", key);
    if (!v.empty()) field = std::move(v);
  };
  const auto file = [&](std::string_view key, std::string& field) {
    std::string v = ini.get("endpoints", key);
    // Joining with an absolute path drops the folder; "../ca.pem" named in /etc/tarn/endpoints.ini
    // becomes /etc/ca.pem.
    if (!v.empty()) field = (folder / fs::path(v)).lexically_normal().string();
  };
  text("live_host", settings.live_host);
  text("sandbox_host", settings.sandbox_host);
  text("devel_host", settings.devel_host);
  text("download_base", settings.download_base);
  text("wiki_base", settings.wiki_base);
  text("website", settings.website);
  file("update_signer_key", settings.update_signer_key);
  file("ca_file", settings.ca_file);
  return settings;
}

const endpoint_settings& endpoints() {
  std::optional<endpoint_settings>& settings = chosen_settings();
  if (!settings) settings = resolve_endpoints();
  return *settings;
}

// Assigns into the slot itself, so a reference taken earlier from endpoints() shows the new
// values.
void use_endpoints(endpoint_settings settings) { chosen_settings() = std::move(settings); }

host_port split_host_port(const std::string& host) {
  const std::string_view text = host;
  std::string_view name = text;
  std::optional<std::string_view> port;
  if (text.starts_with('[')) {
    // "[v6]" or "[v6]:port"
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return {host, 0};
    name = text.substr(1, close - 1);
    const std::string_view rest = text.substr(close + 1);
    // Other text after the bracket counts as an empty port, not as none: "[::1]443" gives 0, not
    // 443.
    if (!rest.empty()) port = rest.starts_with(':') ? rest.substr(1) : std::string_view();
  } else if (const std::size_t colon = text.find(':');
             colon != std::string_view::npos &&
             text.find(':', colon + 1) == std::string_view::npos) {
    // Exactly one colon: "name:port". More than one without brackets is a bare IPv6 address.
    name = text.substr(0, colon);
    port = text.substr(colon + 1);
  }

  host_port result{std::string(name), 443};
  if (port) {
    int value = 0;
    const char* first = port->data();
    const char* last = first + port->size();
    auto [end, ec] = std::from_chars(first, last, value);
    // from_chars stops at the first character that is no digit, so "80x" fails on the end check
    // and "-1" on the range.
    const bool valid =
        !port->empty() && ec == std::errc() && end == last && value > 0 && value <= 65535;
    result.port = valid ? value : 0;
  }
  return result;
}
