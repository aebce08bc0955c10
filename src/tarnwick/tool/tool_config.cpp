/*
 * Builds the command for a tool start and keeps the settings behind it in file-wide variables.
 * Both command builders go through tool_command(), which asks tool_path() each time, so a changed
 * path applies to commands built afterwards, not to ones already handed out.
 */
#include "tarnwick/tool/tool_config.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// Read and written on the GUI thread only.
bool stopped = false;  // tarnwick is ending: no further runs
QString tool_override;
quint64 path_generation = 0;
ToolProcess::Limits limits;

// The child inherits tarnwick's environment.
ToolCommand tool_command(QStringList arguments) {
  return {.program = tool_path(),
          .arguments = std::move(arguments),
          .environment = QProcessEnvironment::systemEnvironment()};
}

}  // namespace

ToolCommand single_run_command(int command, const QString& params, const QString& options) {
  return tool_command({command_name(command), params, options});
}

ToolCommand session_command(const QString& session_options, qint64 idle_seconds) {
  // With idle_seconds 600 the options string begins 'session_idle' => '600'; and the session
  // options follow directly.
  const QString idle = QStringLiteral("'session_idle' => '%1';").arg(idle_seconds);
  return tool_command({QStringLiteral("--session"), idle + session_options});
}

QString command_name(int command) {
  const command_entry* entry = command_by_number(command);
  // A number not in the table gives an empty name, which single_run_command() still passes as the
  // first argument.
  if (!entry) return {};
  return QString::fromLatin1(entry->name.data(), static_cast<qsizetype>(entry->name.size()));
}

void set_tool_path(const QString& path) {
  tool_override = path;
  // Counts even when the path is unchanged.
  ++path_generation;
}

QString tool_path() {
  if (!tool_override.isEmpty()) return tool_override;
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tarncli"));
}

quint64 tool_path_generation() { return path_generation; }

void set_tool_limits(ToolProcess::Limits l) { limits = l; }

ToolProcess::Limits tool_limits() { return limits; }

void refuse_tool_runs() { stopped = true; }

bool tool_runs_stopped() { return stopped; }
