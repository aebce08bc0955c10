#pragma once
// The login area's front door to the tool: the version check, the login check and the start
// of the self-update, what they send and how their output is read. The login dialog says what
// the customer asked for and shows the results. The version check and the login check run on
// the tool session, so that the loads after the login find its version gate, its login check and
// its connections ready; a password that a parameter string cannot carry is checked by a single
// run of its own instead, which reads it from standard input.
#include <QString>

#include "tarnwick/tool/api_error.h"
#include "tarnwick/tool/output_lines.h"

class ToolSession;

namespace login_service {

// One run of the tool: its command and parameter string, on the tool session or as a single run
// of its own with `input` on its standard input.
struct SingleRun {
  int command = 0;
  QString params{};
  QString input{};
  bool on_session = true;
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

// Checks `name` and `password` against `server`. The password never goes onto a command line: it
// travels in the session request's parameter string over the session's pipe, or, where that
// string cannot carry it (an apostrophe before a semicolon, a double quote, a key of the call in
// apostrophes), on a single run's standard input.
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

// A login check is about to go out: a tool session that is logged in with the old data ends
// (once its running request is answered), so that the new login is checked on a session of its
// own, which the loads after it then share. One that has only checked the version is kept.
void login_check_begins(ToolSession& session);

// The stored login has changed after `check` passed. A check on the session has left it logged
// in with the new data (a session of another account is replaced at its next request anyway);
// after a single run, the session logged in with the old data ends once its running request is
// answered, and the next request starts one with the new.
void login_changed(ToolSession& session, const SingleRun& check);

}  // namespace login_service
