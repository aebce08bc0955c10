#include "tarnwick/tool/tool_config.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// Read and written on the GUI thread only.
bool stopped = false;  // tarnwick is ending: no further runs
QString tool_override;
quint64 path_generation = 0;
ToolProcess::Limits limits;

}  // namespace

QString command_name(int command) {
  const command_entry* entry = command_by_number(command);
  if (!entry) return {};
  return QString::fromLatin1(entry->name.data(), static_cast<qsizetype>(entry->name.size()));
}

void set_tool_path(const QString& path) {
  tool_override = path;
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
