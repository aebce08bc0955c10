#pragma once
// The version check: the tool's own version against the one published on the download server.

#include <optional>
#include <string>

// The first line of the published version file; nothing when no answer arrived.
[[nodiscard]] std::optional<std::string> fetch_published_version_line();

// What the version check found.
enum class client_version {
  current,     // no newer version is published
  outdated,    // a newer version is published
  unreadable,  // the version file cannot be fetched or holds no version
};

// Compares the tool's version with the published one. Verbose unless quiet: then it writes what it
// found. Quiet, an outdated tool is reported as the run's failure (the version gate).
client_version check_client_version(bool quiet);
