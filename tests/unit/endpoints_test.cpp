/*
 * Covers the way from an endpoints file to a usable address: reading the file into settings,
 * making those settings the ones of the process, and splitting a host text into host and port. The
 * chosen settings are shared by the whole process, so the test that replaces them puts default
 * ones back at its end. The other tests look only at returned values.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/apitypes.h"
#include "common/endpoints.h"
#include "support/run_tool.h"

namespace {

namespace fs = std::filesystem;

TEST(endpoints, file_overrides_defaults_and_resolves_paths_from_its_folder) {
  const std::string folder = make_temp_folder("tarn-endpoints");
  const std::string path = folder + "/endpoints.ini";
  std::ofstream(path) << "[endpoints]\n"
                         "live_host = localhost:8443\n"
                         "devel_host=127.0.0.1:9443\n"
                         "ca_file = ca.pem\n"
                         "update_signer_key = /etc/keys/signer.pem\n"
                         "download_base=https://localhost:9000/ressources/tarnwick/\n";
  // Keys absent from the file, here sandbox_host and wiki_base, keep their defaults. The relative
  // ca_file is joined to the file's own folder, while the absolute signer key path stays as
  // written.
  const endpoint_settings loaded = load_endpoints(path);
  const endpoint_settings defaults;
  EXPECT_EQ(loaded.live_host, "localhost:8443");
  EXPECT_EQ(loaded.sandbox_host, defaults.sandbox_host);
  EXPECT_EQ(loaded.devel_host, "127.0.0.1:9443");
  EXPECT_EQ(loaded.ca_file, (fs::path(folder) / "ca.pem").string());
  EXPECT_EQ(loaded.update_signer_key, "/etc/keys/signer.pem");
  EXPECT_EQ(loaded.download_base, "https://localhost:9000/ressources/tarnwick/");
  EXPECT_EQ(loaded.wiki_base, defaults.wiki_base);

  const endpoint_settings missing = load_endpoints(folder + "/absent.ini");
  EXPECT_EQ(missing.live_host, defaults.live_host);
  EXPECT_TRUE(missing.ca_file.empty());
  EXPECT_TRUE(missing.update_signer_key.empty());
  fs::remove_all(folder);
}

// The server table takes its hosts from the settings of the process.
TEST(endpoints, server_table_uses_the_chosen_settings) {
  endpoint_settings settings;
  settings.live_host = "live.test:1";
  settings.sandbox_host = "sandbox.test:2";
  settings.devel_host = "devel.test:3";
  // This comes before the list is built, because the list fills in its hosts when it is
  // constructed.
  use_endpoints(settings);
  serverlist list;
  ASSERT_EQ(list.servers.size(), 3u);
  EXPECT_EQ(list.servers[0].host, "live.test:1");
  EXPECT_EQ(list.servers[1].host, "sandbox.test:2");
  EXPECT_EQ(list.servers[2].host, "devel.test:3");
  EXPECT_EQ(list.servers[2].path, "/_dev/index.pl");
  use_endpoints(endpoint_settings{});
}

TEST(endpoints, split_host_port) {
  struct split_case {
    const char* text;
    const char* host;
    int port;
  };
  // Without a port the result is 443. Port 0 marks a port text that is empty, zero, not a number
  // or above 65535, and the host is still filled in. An unbracketed "::1" is all host, although
  // its last part looks like a port.
  const split_case cases[] = {
      {"api.quellar.example", "api.quellar.example", 443},
      {"localhost:8443", "localhost", 8443},
      {"127.0.0.1:9443", "127.0.0.1", 9443},
      {"[::1]:8443", "::1", 8443},
      {"[::1]", "::1", 443},
      {"::1", "::1", 443},
      {"host:", "host", 0},
      {"host:0", "host", 0},
      {"host:65536", "host", 0},
      {"host:12x", "host", 0},
      {"[::1]x", "::1", 0},
      {"[::1", "[::1", 0},
      {"", "", 443},
  };
  for (const split_case& c : cases) {
    const host_port hp = split_host_port(c.text);
    EXPECT_EQ(hp.host, c.host) << c.text;
    EXPECT_EQ(hp.port, c.port) << c.text;
  }
}

}  // namespace
