#pragma once
// The login area's front door to the tool: the version check, the login check and the start
// of the self-update, what they send and how their output is read. The login dialog says what
// the customer asked for and shows the results. The checks are single runs (outside the tool
// session); the dialog runs them with its busy overlay.

#include <QString>

#include "tarnwick/tool/api_error.h"
#include "tarnwick/tool/output_lines.h"

namespace login_service {

// One single run of the tool: its command, parameter string and standard input.
struct SingleRun {
  int command = 0;
  QString params{};
  QString input{};
};

// The tool's text for a login check that passed.
[[nodiscard]] const QString& connection_successful();

// Asks whether a newer version of the program is offered.
[[nodiscard]] SingleRun version_check();
struct VersionAnswer {
  bool update_offered = false;  // a newer version exists (and no error was reported)
  api_error error;
};
[[nodiscard]] VersionAnswer read_version_check(const OutputLines& output);

// Checks `name` and `password` against `server`; the password goes to the tool's standard input,
// never onto its command line.
[[nodiscard]] SingleRun login_check(const QString& name, const QString& server,
                                    const QString& password);
struct LoginAnswer {
  bool accepted = false;
  api_error error;  // why not, when the tool said
};
[[nodiscard]] LoginAnswer read_login_check(const OutputLines& output);

// Starts the self-update as a process of its own that downloads, verifies and starts the
// setup; it is not waited for. Gives false, with the platform's message in `error`, when it
// could not be started.
[[nodiscard]] bool start_update(QString& error);

// The stored login has changed: the tool session logged in with the old data ends once its
// running request is answered, and the next request starts one with the new.
void login_changed();

}  // namespace login_service
