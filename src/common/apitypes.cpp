/*
 * Fills the list of named API servers from the endpoint settings; lookups copy a match into the
 * caller's entry.
 */
#include "common/apitypes.h"

#include "common/endpoints.h"

serverlist::serverlist(bool all_servers) {
  const endpoint_settings& ep = endpoints();
  add("Livesystem", ep.live_host, "/index.pl");
  add("Sandbox", ep.sandbox_host, "/index.pl");
  // Added last, so indexes 0 and 1 name the same servers with or without it.
  if (all_servers) add("Devel", ep.devel_host, "/_dev/index.pl");
}

void serverlist::add(std::string name, std::string host, std::string path) {
  servers.push_back({std::move(name), std::move(host), std::move(path)});
}

void serverlist::find_server(std::string_view name, serverdata& entry) const {
  for (const serverdata& s : servers)
    if (s.name == name) entry = s;
}

void serverlist::server_at(int index, serverdata& entry) const {
  // An empty list has last_index() -1, so no index passes; negatives are refused before the cast
  // makes them huge.
  if (index >= 0 && index <= last_index()) entry = servers[static_cast<size_t>(index)];
}
