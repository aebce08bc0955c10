// tarnwick's reading of the tool's output: the bytes are split into lines, values are picked out
// by their labels, a failure is read into the error record, and lists are read with the record
// scan.

#include <QByteArray>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>

#include "tarnwick/tool/api_error.h"
#include "tarnwick/tool/output_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const OutputLines output = OutputLines::from_bytes(bytes);
  for (const QString& line : output.lines())
    if (line.contains(u'\r') || line.contains(u'\n')) __builtin_trap();
  for (const char* key : {"status", "code", "error", "server name", "", ":"}) {
    const QString value = output.value(QString::fromLatin1(key));
    // A value never reaches past the end of its line.
    if (value.contains(u'\n') || value.contains(u'\r')) __builtin_trap();
  }
  api_error error;
  read_api_error(output, error);
  if (error.is_error != output.has_error()) __builtin_trap();

  // A list of records: every record is complete, and there are never more records than start
  // keys, whatever the lines hold.
  const std::array<QString, 3> labels{"order id", "  domain id", "  status"};
  const std::vector<QStringList> records = output.scan_records(labels);
  qsizetype starts = 0;
  for (const QString& line : output.lines())
    if (line.startsWith(labels[0])) ++starts;
  if (static_cast<qsizetype>(records.size()) > starts) __builtin_trap();
  for (const QStringList& record : records)
    if (record.size() != static_cast<qsizetype>(labels.size())) __builtin_trap();
  return 0;
}
