// tarncli: one command per run (dispatch.h), or several in one session (session.h).

#include <sys/prctl.h>
#include <unistd.h>

#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarncli/dispatch.h"
#include "tarncli/run_output.h"
#include "tarncli/session.h"
#include "tarncli/usage.h"

int main(int argc, char** argv) {
  // A run holds the customer's password (and request texts that carry it) from its first steps
  // on: no core file and no tracer of the same user may read it from the process's memory. The
  // setup program that update_client starts is a program of its own and dumpable again.
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  if (argc > 1 && std::string_view(argv[1]) == "--session") {
    // Standard output carries the answers' frames: nothing else may be written to it.
    try {
      return run_session(argc > 2 ? argv[2] : "", STDIN_FILENO, STDOUT_FILENO);
    } catch (...) {
      return unexpected_failure_status;
    }
  }
  try {
    std::vector<std::string> args;
    for (int i = 1; i < argc && i <= 3; ++i) args.emplace_back(argv[i]);
    if (const std::optional<int> status = answer_help_request(args, std::cout)) return *status;
    if (argc == 1) {
      // No command at all: the usage goes to standard error, standard output keeps its line.
      write_usage(std::cerr);
      static_cast<void>(run_command_line(args, STDIN_FILENO));
      return usage_error_status;
    }
    const int status = run_command_line(args, STDIN_FILENO);
    // An option that is not one (--foo): the usage follows the error line.
    if (status == usage_error_status && args[0].starts_with('-')) write_usage(std::cerr);
    return status;
  } catch (const std::exception& failure) {
    write_failure_report("internal error", failure.what());
  } catch (...) {
    write_failure_report("internal error", "unknown failure");
  }
  return unexpected_failure_status;
}
