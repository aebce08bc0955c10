#pragma once
// Whether a command only reads at the provider or changes something there. A read may be sent
// once more when a reused connection ended before any byte of its answer came; a change is never
// sent twice.

#include <string_view>

// True for the commands that change nothing at the provider, as the mark of their row in the
// command table says (every get and list command, the login and version checks), and for the
// login calls of the login check (debug.get_api_version, debug.check_auth). Every other command,
// known or not, counts as a change.
[[nodiscard]] bool command_is_read(std::string_view command_name);
