#pragma once
// HTTPS downloads from the provider's download server: the version file, setup programs and
// their signatures. Only https is spoken, also after redirects; the server must present a
// certificate that chains to the system's trusted roots or to the extra roots of the `ca_file`
// endpoint setting, valid for its host name.
//
// An answer "arrives" when the transfer completes and the server's HTTP status is 2xx; a refused
// or broken connection, a failed verification, a timeout or an error status (404, 500, ...) all
// count as no answer. Nothing is written to the tool's output here.

#include <optional>
#include <string>

// The body of a small text file (at most 64 KiB); nothing when no answer arrived.
[[nodiscard]] std::optional<std::string> http_get_text(const std::string& url);

// Appends the body to the open file descriptor `fd`; false when no answer arrived or writing
// failed (the file then holds whatever arrived).
[[nodiscard]] bool http_get_to_file(const std::string& url, int fd);
