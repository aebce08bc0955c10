#pragma once
// The login data of a settings file (section [login]: serv, name, pass), as both programs store
// and read them. The password goes to the desktop keyring where one can be reached; pass then
// holds only keyring_password_marker. Without a keyring it is sealed in the file (protect.h), and
// such a value keeps being read.

#include <string>
#include <string_view>

class ini_file;

// The value of pass when the password is in the desktop keyring.
inline constexpr std::string_view keyring_password_marker = "keyring:";

enum class password_place { keyring, sealed, not_stored };

struct stored_login_result {
  password_place place = password_place::not_stored;
  // Why the keyring was not used (place sealed), or why nothing could be stored.
  std::string keyring_message;
};

// Sets serv, name and pass in `settings` (the caller saves it). A password that was in the
// keyring for other login data has its item removed there.
[[nodiscard]] stored_login_result store_login(ini_file& settings, std::string_view server,
                                              std::string_view name, std::string_view password);

// The words the console and the login dialog add to "Login stored ...".
[[nodiscard]] std::string_view password_place_words(password_place place);

struct stored_password_result {
  bool ok = true;
  std::string error;  // when not ok: the message, without "error: "
};

// Reads the stored password of `settings` into `password` (emptied first): from the keyring
// when pass holds the marker, else unsealed (a value of an older version without a seal is the
// password itself). A keyring that cannot be reached or has lost the item gives an error.
[[nodiscard]] stored_password_result read_stored_password(const ini_file& settings,
                                                          std::string& password);

// Whether the settings say that the password is in the keyring.
[[nodiscard]] bool password_in_keyring(const ini_file& settings);

// Removes the stored password: its keyring item (when pass holds the marker or no value) and the
// pass value; the other keys stay. Gives the lines saying what was removed.
[[nodiscard]] std::string remove_stored_password(ini_file& settings);
