#pragma once
// Where the settings of both programs live, and the accounts kept there:
//   $XDG_CONFIG_HOME/tarnwick/            the per-user folder (default ~/.config/tarnwick/), 0700
//   .../config.ini                        the settings file of the account "default", 0600
//   .../accounts/NAME.ini                 the settings file of every other account, 0600
//   .../tarnwick.ini                      what tarnwick remembers (the current account)
//   $XDG_RUNTIME_DIR/tarnwick/            temporary files (traffic graphs), else a private folder
//                                         below $TMPDIR
// Older versions kept the per-user folder in ~/Quellar/Tarnwick/; move_old_settings moves it over.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view default_account = "default";
inline constexpr std::size_t max_account_name_bytes = 64;

// $XDG_CONFIG_HOME/tarnwick (only an absolute XDG_CONFIG_HOME counts), else .config/tarnwick
// below the profile folder.
[[nodiscard]] std::filesystem::path settings_folder();
// The per-user folder of older versions: Quellar/Tarnwick below the profile folder.
[[nodiscard]] std::filesystem::path old_settings_folder();

// Letters and digits (ASCII), '-', '_' and '.', 1 to 64 characters.
[[nodiscard]] bool valid_account_name(std::string_view name);
// The error line for a name that valid_account_name refuses (the name itself is not repeated:
// it could carry a line break).
[[nodiscard]] std::string account_name_error();
// The settings file of the account `name` (a valid name): config.ini for "default", else
// accounts/NAME.ini.
[[nodiscard]] std::filesystem::path account_settings_path(std::string_view name);
// The accounts whose settings files exist, "default" first, the others sorted by name.
[[nodiscard]] std::vector<std::string> stored_accounts();

// Creates `folder` and its missing parents below the profile, the new ones with mode 0700; an
// existing folder of the user with a looser mode is made 0700. False when it is not a folder of
// the user afterwards.
bool make_private_folder(const std::filesystem::path& folder);

// Moves the old per-user folder over when the new one holds no settings yet: every file is
// copied (bytes and mode), each copy checked against its original, and only then the old files
// removed (the old temporary files are dropped). A move that fails half-way removes its copies
// and keeps the old folder. Gives the one line to tell the user, or empty text when there was
// nothing to move.
[[nodiscard]] std::string move_old_settings();

// The folder for temporary files, created private on the first call (mode 0700):
// $XDG_RUNTIME_DIR/tarnwick, else a new private folder tarnwick-XXXXXX below TEMP, TMPDIR or
// /tmp. Empty when none can be made.
[[nodiscard]] std::filesystem::path temporary_files_folder();
