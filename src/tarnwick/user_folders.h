#pragma once
// The per-user folders of tarnwick below the profile folder (USERPROFILE, else HOME):
//   Quellar/Tarnwick             program folder (mode 0700 when created)
//   Quellar/Tarnwick/temp        temporary files such as traffic graphs
//   Quellar/Tarnwick/config.ini  settings file shared with tarncli (mode 0600)
//   zub/, zub/config.ini, zub/temp   the folder of older versions, moved over once
// All functions run on the GUI thread.

#include <QString>

#include "tarnwick/tool/argument_string.h"

// Creates the folders and the settings file where missing, moves the data of older versions
// over, and sets config_path() and temp_path(). Folders or files that cannot be made are
// skipped silently. Called when the main window is created and whenever the login dialog opens.
void prepare_user_folders();

// The settings file; empty until prepare_user_folders has run.
[[nodiscard]] QString config_path();
// The temporary folder with a trailing separator; empty until prepare_user_folders has run.
[[nodiscard]] QString temp_path();

// The options string of every tool run: the pair config_file with the settings file. Traffic
// graphs add their output_file pair to it.
[[nodiscard]] ArgumentString settings_arguments();
