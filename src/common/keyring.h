#pragma once
// The password of a stored login in the desktop keyring (a Secret Service on the session bus,
// through libsecret): one item per login, labelled "Tarnwick: NAME on SERVER", with the
// attributes application = tarnwick, server and name. libsecret is loaded on the first call,
// so that a run which never touches the keyring does not pay for it.

#include <string>
#include <string_view>

enum class keyring_status {
  done,         // stored, found or removed
  missing,      // lookup or removal: the keyring has no item for this login
  unreachable,  // no session bus, no Secret Service on it, libsecret not installed, a failure
};

struct keyring_answer {
  keyring_status status = keyring_status::unreachable;
  std::string message;  // what went wrong, for unreachable; never holds the password
};

// Whether a session bus is known (its address, or the bus socket in the runtime folder), on
// which a keyring may run. Without one every call below gives unreachable at once.
[[nodiscard]] bool session_bus_known();

// Stores (or replaces) the password of `name` on `server`.
[[nodiscard]] keyring_answer keyring_store(std::string_view server, std::string_view name,
                                           std::string_view password);
// Writes the stored password into `password` (emptied first; nothing else keeps a copy: the
// keyring's own buffer is wiped and freed at once).
[[nodiscard]] keyring_answer keyring_lookup(std::string_view server, std::string_view name,
                                            std::string& password);
// Removes the item of `name` on `server`.
[[nodiscard]] keyring_answer keyring_clear(std::string_view server, std::string_view name);
