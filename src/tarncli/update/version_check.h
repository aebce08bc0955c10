#pragma once
// The version check: the tool's own version against the one published on the download server.

#include <optional>
#include <string>

// The first line of the published version file; nothing when no answer arrived.
[[nodiscard]] std::optional<std::string> fetch_published_version_line();

// True when the tool is outdated or the version file cannot be fetched (or holds no version);
// verbose unless quiet.
bool check_client_version(bool quiet);
