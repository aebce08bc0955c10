/*
 * Prepares the version check and the login check as SingleRun values, which the caller runs, and
 * turns their output into answers; only start_update launches a process here. login_check_begins
 * belongs before a login check and login_changed after the new login is stored, so that a session
 * logged in with the old data is not used further.
 */
#include "tarnwick/services/login_service.h"

#include <QProcess>

#include "common/command_table.h"
#include "tarnwick/tool/argument_string.h"
#include "tarnwick/tool/tool_command.h"
#include "tarnwick/tool/tool_config.h"
#include "tarnwick/tool/tool_session.h"
#include "tarnwick/user_folders.h"

namespace login_service {

namespace {

const QString no_update_needed = QStringLiteral("No update needed.");

}  // namespace

const QString& connection_successful() {
  static const QString text = QStringLiteral("Connection successful!");
  return text;
}

SingleRun version_check() { return {.command = command_number::check_client_version}; }

// An offer is concluded from what is missing: without an error, output that lacks the no-update
// text counts as an update. The error must therefore be read first.
VersionAnswer read_version_check(const OutputLines& output) {
  VersionAnswer answer;
  read_api_error(output, answer.error);
  answer.update_offered = !output.contains(no_update_needed) && !answer.error.is_error;
  return answer;
}

SingleRun login_check(const QString& name, const QString& server, const QString& password) {
  // The password stands last, so that the name and the server are found before it.
  ArgumentString params;
  params.add_typed(u"name", name, QStringLiteral("User name"))
      .add(u"serv", server)
      .add_typed(u"pass", password, QStringLiteral("Password"));
  if (!params.refused()) return {.command = command_number::check_auth, .params = params.text()};
  // With on_session false, login_changed later ends the session, which this separate run did not
  // log in.
  return {.command = command_number::check_auth,
          .params = QStringLiteral("'name' => '") + name + QStringLiteral("'; 'serv' => '") +
                    server + QStringLiteral("';"),
          .input = password,
          .on_session = false};
}

LoginAnswer read_login_check(const OutputLines& output) {
  LoginAnswer answer;
  read_api_error(output, answer.error);
  // The absence of an error is not enough: output without the success text, such as empty output,
  // is not accepted.
  answer.accepted = !answer.error.is_error && output.contains(connection_successful());
  return answer;
}

bool start_update(QString& error) {
  // The tool gets the settings file like every other run.
  QProcess update;
  prepare_tool_process(update, single_run_command(command_number::update_client, QString(),
                                                  settings_arguments().text()));
  update.setStandardInputFile(QProcess::nullDevice());
  update.setStandardOutputFile(QProcess::nullDevice());
  update.setStandardErrorFile(QProcess::nullDevice());
  // Success means only that the process was started; a later failure of the update is not seen
  // here.
  if (update.startDetached()) return true;
  error = update.errorString();
  return false;
}

void login_check_begins(ToolSession& session) { session.end_logged_in_session(); }

void login_changed(ToolSession& session, const SingleRun& check) {
  if (!check.on_session) session.end_session();
}

}  // namespace login_service
