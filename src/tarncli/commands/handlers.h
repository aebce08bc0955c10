#pragma once
// Runs the API commands (command_number::first_api_command and every later number of the command
// table) through their functions.

#include <string>
#include <vector>

class api_client;

// Runs the function of command `number` on a client that the login check has set up. `values`
// are the command values in the order of the command table's keys; `output_path` is used by
// server.get_traffic_graph only. May throw tool_failure on an unexpected failure.
bool run_api_command(int number, const std::vector<std::string>& values,
                     const std::string& output_path, api_client& client);
