#pragma once
// What the function of a command is given: the command's row of the command table, its values
// taken from the parameter string, the output path and the API client.

#include <string>
#include <string_view>
#include <vector>

struct command_entry;
struct command_actions;
class api_client;

struct command_call {
  const command_entry& entry;
  const std::vector<std::string>& values;  // one per key of the entry, in the entry's order
  const std::string& output_path;          // written by server.get_traffic_graph only
  api_client& client;
  // The operations the tool's own commands (1 to 4) run; null for the API commands.
  const command_actions* actions = nullptr;

  // The value taken under `key`; empty text when the key is missing from the parameter string
  // (or is not one of the command's keys).
  [[nodiscard]] const std::string& value(std::string_view key) const;
};

// The function that runs a command.
using command_handler = bool (*)(const command_call& call);

// The function of command `number` in the one command list; null when there is none.
[[nodiscard]] command_handler handler_of(int number);
