// tarnwick's reading of the tool's output: the bytes are split into lines and joined, then values
// are picked out by their labels and a failure is read into the error record.

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>

#include "tarnwick/api_error.h"
#include "tarnwick/start_cmd.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QString joined = join_output(bytes);
  // Every line is wrapped as "line"; so the joined text is empty or ends with the wrapper.
  if (!joined.isEmpty() && !joined.endsWith(QStringLiteral("\";"))) __builtin_trap();
  for (const char* key : {"status", "code", "error", "server name", "", ":"}) {
    const QString value = get_value(QString::fromLatin1(key), joined);
    // A value never reaches past the end of its line.
    if (value.contains(QStringLiteral("\";\""))) __builtin_trap();
  }
  api_error error;
  read_api_error(joined, error);
  if (error.is_error != output_has_error(joined)) __builtin_trap();
  return 0;
}
