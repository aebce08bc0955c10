#pragma once
// Shared by tarncli and tarnwick: the named API servers and the client's identity.

#include <string>
#include <string_view>
#include <vector>

namespace apitypes {

// The tool's own version: compared with the published one and sent as client_version.
inline constexpr std::string_view client_version = "0.6.3_20121026";
// Sent as client_name to debug.check_auth.
inline constexpr std::string_view client_name = "Quellar_Tarnwick";

}  // namespace apitypes

struct serverdata {
  std::string name;  // chosen by the customer; also the value of `serv` in the settings file
  std::string host;  // host of the API server, optionally host:port
  std::string path;  // path of the XML-RPC endpoint
};

// The API servers a customer can choose, in a fixed order. Hosts come from the endpoint settings.
class serverlist {
 public:
  // all_servers: tarncli offers "Livesystem", "Sandbox" and "Devel"; tarnwick only the first two.
  explicit serverlist(bool all_servers = true);

  void add(std::string name, std::string host, std::string path);

  // Copies every entry whose name equals `name` byte for byte into `entry`, so the last match
  // counts. With no match `entry` stays as it was.
  void find_server(std::string_view name, serverdata& entry) const;
  // Copies the entry at `index` when it is not beyond last_index(); otherwise leaves `entry` alone.
  void server_at(int index, serverdata& entry) const;
  [[nodiscard]] int last_index() const { return static_cast<int>(servers.size()) - 1; }

  std::vector<serverdata> servers;
};
