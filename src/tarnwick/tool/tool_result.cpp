/*
 * Turns a finished run's failure kind into one sentence for the user, filled in from the result
 * itself and, for a broken bound, from the current tool limits.
 */
#include "tarnwick/tool/tool_result.h"

#include <QDir>
#include <chrono>

#include "tarnwick/tool/tool_config.h"

QString tool_failure_message(const ToolResult& run) {
  const QString program = QDir::toNativeSeparators(run.program);
  // Read now, not taken from the run: limits changed since it started would show up in the text.
  const ToolProcess::Limits limits = tool_limits();
  switch (run.failure) {
    case ToolFailure::none:
    case ToolFailure::ended:
      return {};
    case ToolFailure::not_started:
      // Both values go in with one call, so a "%1" inside the path or the platform's message stays
      // as it is.
      return QStringLiteral("The program \"%1\" could not be started:\n%2")
          .arg(program, run.detail);
    case ToolFailure::time_limit:
      // The cast drops fractions: 1500 ms reads as 1 second.
      return QStringLiteral(
                 "The program \"%1\" did not finish within %2 seconds and was stopped. Please "
                 "try again later.")
          .arg(program)
          .arg(std::chrono::duration_cast<std::chrono::seconds>(limits.time).count());
    case ToolFailure::output_limit:
      return QStringLiteral(
                 "The program \"%1\" sent more than %2 MiB of output and was stopped; nothing "
                 "of it was used.")
          .arg(program)
          // NOLINTNEXTLINE(bugprone-implicit-widening-of-multiplication-result): a constant
          .arg(limits.output / (1024 * 1024));
    case ToolFailure::crashed:
      return run.by_signal
                 ? QStringLiteral("The tool stopped unexpectedly (signal %1).").arg(run.exit_code)
                 : QStringLiteral("The tool stopped unexpectedly (exit status %1).")
                       .arg(run.exit_code);
  }
  // Reached only by a value outside the cases above.
  return {};
}
