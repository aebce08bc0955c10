// tarncli: one command per run; see dispatch.h.

#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "tarncli/dispatch.h"
#include "tarncli/usage.h"

int main(int argc, char** argv) {
  try {
    if (argc > 1 && answer_info_option(argv[1], std::cout)) return 0;
    std::vector<std::string> args;
    for (int i = 1; i < argc && i <= 3; ++i) args.emplace_back(argv[i]);
    return run_command_line(args, STDIN_FILENO);
  } catch (const std::exception& failure) {
    write_failure_report("internal error", failure.what());
  } catch (...) {
    write_failure_report("internal error", "unknown failure");
  }
  return unexpected_failure_status;
}
