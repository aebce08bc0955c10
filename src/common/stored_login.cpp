/*
 * Keeps the login password in one of two places and finds it again by what pass holds: the marker
 * sends a read to the keyring, another value to unsealing. The keyring item is addressed by serv
 * and name, so those two keys and pass have to change together. The functions work on the caller's
 * settings object and hold no state of their own.
 */
#include "common/stored_login.h"

#include "common/ini_file.h"
#include "common/keyring.h"
#include "common/protect.h"
#include "common/text.h"

stored_login_result store_login(ini_file& settings, std::string_view server, std::string_view name,
                                std::string_view password) {
  stored_login_result result;
  // Read before the set calls below overwrite them, since the old server and name are needed to
  // address the old keyring item.
  const std::string old_server = settings.get("login", "serv");
  const std::string old_name = settings.get("login", "name");
  const bool old_in_keyring = password_in_keyring(settings);

  const keyring_answer kept = keyring_store(server, name, password);
  if (kept.status == keyring_status::done) {
    settings.set("login", "pass", keyring_password_marker);
    result.place = password_place::keyring;
  } else {
    const std::string sealed = protect_password(password);
    // Returning before the first set leaves serv, name and pass as they were, with place still
    // not_stored.
    if (sealed.empty()) {
      result.keyring_message = kept.message;
      return result;
    }
    settings.set("login", "pass", sealed);
    result.place = password_place::sealed;
    result.keyring_message = kept.message;
  }
  settings.set("login", "name", name);
  settings.set("login", "serv", server);
  // The item of the login data these replace would otherwise stay behind in the keyring.
  if (old_in_keyring && (old_server != server || old_name != name))
    (void)keyring_clear(old_server, old_name);
  return result;
}

std::string_view password_place_words(password_place place) {
  switch (place) {
    case password_place::keyring:
      return "password in the desktop keyring";
    case password_place::sealed:
      return "password sealed in the settings file";
    case password_place::not_stored:
      break;
  }
  return "password not stored";
}

bool password_in_keyring(const ini_file& settings) {
  return settings.view("login", "pass") == keyring_password_marker;
}

stored_password_result read_stored_password(const ini_file& settings, std::string& password) {
  stored_password_result result;
  if (!password_in_keyring(settings)) {
    // A sealed value that cannot be opened leaves password empty with ok still true; only the
    // keyring path sets an error.
    unprotect_password_into(settings.view("login", "pass"), password);
    return result;
  }
  const keyring_answer found =
      keyring_lookup(settings.get("login", "serv"), settings.get("login", "name"), password);
  switch (found.status) {
    case keyring_status::done:
      return result;
    case keyring_status::missing:
      result.error = "The stored password is no longer in the desktop keyring; log in again";
      break;
    case keyring_status::unreachable:
      result.error = "The stored password is in the desktop keyring, which cannot be reached: " +
                     found.message;
      break;
  }
  result.ok = false;
  wipe(password);
  return result;
}

std::string remove_stored_password(ini_file& settings) {
  std::string said;
  const std::string server = settings.get("login", "serv");
  const std::string name = settings.get("login", "name");
  const std::string who = name + " on " + server;
  if (!server.empty() || !name.empty()) {
    // Tried even when pass lacks the marker, but an unreachable keyring is reported only when the
    // marker says an item is there.
    const keyring_answer cleared = keyring_clear(server, name);
    if (cleared.status == keyring_status::done)
      said += "Removed the password of " + who + " from the desktop keyring.\n";
    else if (password_in_keyring(settings) && cleared.status == keyring_status::unreachable)
      said += "The desktop keyring cannot be reached (" + cleared.message + "); its item of " +
              who + " is left there.\n";
  }
  // Has to run before pass is emptied below, because both the marker test and the emptiness test
  // read it.
  if (settings.has("login", "pass") && !password_in_keyring(settings) &&
      !settings.view("login", "pass").empty())
    said += "Removed the sealed password of " + who + " from the settings file.\n";
  if (settings.has("login", "pass")) settings.set("login", "pass", "");
  if (said.empty()) said = "No stored password of " + who + " to remove.\n";
  return said;
}
