#include "tarncli/handlers.h"
// Placeholder until the command handlers land.
bool run_api_command(int, const std::vector<std::string>&, const std::string&, TVantelApi&) { return false; }
