#pragma once
// The per-user folders of tarnwick (common/user_paths.h), shared with tarncli:
//   $XDG_CONFIG_HOME/tarnwick                 the per-user folder (mode 0700 when created)
//   .../config.ini, .../accounts/NAME.ini     the settings files of the accounts (mode 0600)
//   .../tarnwick.ini                          the current account, remembered for the next start
//   $XDG_RUNTIME_DIR/tarnwick, else a private folder below TMPDIR   temporary files (graphs)
//   ~/Quellar/Tarnwick                        the folder of older versions, moved over once
//   ~/zub, zub/config.ini, zub/temp           the folder of much older versions, moved over once
// All functions run on the GUI thread.

#include <QList>
#include <QString>

#include "tarnwick/tool/argument_string.h"

// Creates the folders and the current account's settings file where missing, moves the data of
// older versions over, and sets config_path() and temp_path(). Folders or files that cannot be
// made are skipped silently. Called when the main window is created and whenever the login
// dialog opens.
void prepare_user_folders();

// The line saying that the old per-user folder was moved (or could not be), once: empty after it
// was taken, and when there was nothing to move.
[[nodiscard]] QString take_folder_move_note();

// The account whose settings file the tool runs read: the one named by choose_account, else the
// one remembered, else "default".
[[nodiscard]] QString current_account();
// Makes `name` (a valid account name) the current account for this run; false for a name that
// cannot be used; empty text goes back to the remembered one. remember_current_account keeps it
// for the next start.
bool choose_account(const QString& name);
void remember_current_account();

// A stored account as the login dialog offers it.
struct stored_account {
  QString name;        // the account's name ("default", "agency", ...)
  QString server;      // serv of its settings file
  QString login_name;  // name of its settings file
  [[nodiscard]] QString label() const { return login_name + QStringLiteral(" on ") + server; }
};
// The accounts with a login stored, "default" first.
[[nodiscard]] QList<stored_account> stored_logins();
// The account to store a new login of `login_name` on `server` in: the account that holds these
// login data already; else the current account when it has no login yet; else a new name made
// from the login name.
[[nodiscard]] QString account_for_login(const QString& server, const QString& login_name);

// The settings file of the current account; empty until prepare_user_folders has run.
[[nodiscard]] QString config_path();
// The settings file of the account `name`.
[[nodiscard]] QString account_config_path(const QString& name);
// The temporary folder with a trailing separator; empty until prepare_user_folders has run.
[[nodiscard]] QString temp_path();

// The options string of every tool run: the pair config_file with the settings file. Traffic
// graphs add their output_file pair to it.
[[nodiscard]] ArgumentString settings_arguments();
