#pragma once
// The provider's addresses. Read once per process: the INI file named by TARNWICK_ENDPOINTS,
// otherwise endpoints.ini beside the executable, otherwise the built-in defaults.

#include <string>

struct endpoint_settings {
  std::string live_host = "api.quellar.example";  // host or host:port (443 when no port)
  std::string sandbox_host = "sandbox-api.quellar.example";
  std::string devel_host = "devel-api.quellar.example";
  std::string download_base =
      "https://download.quellar.example/ressources/tarnwick/";  // ends with '/'
  std::string wiki_base = "https://wiki.quellar.example";
  std::string website = "https://www.quellar.example";
  std::string
      update_signer_key;  // PEM file with the Ed25519 public key; empty: updates are refused
  std::string ca_file;    // optional PEM bundle of extra trusted roots
  std::string source;     // the file the settings were read from; empty: the built-in defaults
};

// Loads the settings from `ini_path` (section [endpoints]); missing keys keep their defaults,
// relative paths are taken from the file's own folder.
[[nodiscard]] endpoint_settings load_endpoints(const std::string& ini_path);

// The settings of this process, resolved on first use as described above.
const endpoint_settings& endpoints();
// Replaces the settings of this process (tests, or a caller that resolved them itself).
void use_endpoints(endpoint_settings settings);

// Splits "host" or "host:port" (also "[v6]:port"; a bare IPv6 address has no port); port 443 when
// none is given, 0 when the port is not a number from 1 to 65535 (nothing can connect then).
struct host_port {
  std::string host;
  int port = 443;
};
[[nodiscard]] host_port split_host_port(const std::string& host);
