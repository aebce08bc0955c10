#pragma once
// What `tarncli --help` and `tarncli --version` print. Both texts are for people at a terminal:
// plain LF line ends, written before the settings file is looked for, exit status 0. tarnwick
// never asks for them, so the tool's output contract stays as it is.

#include <ostream>
#include <string_view>
#include <vector>

#include "common/command_table.h"

// The commands of the command table, grouped by the area they look after (the tool's own commands,
// support tickets, servers, domains), areas in the order they first appear in the table.
struct command_group {
  std::string_view area;
  std::vector<const command_entry*> commands;
};
[[nodiscard]] std::vector<command_group> command_groups();

// The full help text: synopsis, the commands by area with their parameter keys, the options
// string, where the settings and endpoint settings come from, the password, two examples.
void write_usage(std::ostream& out);
// "tarncli " and the client version.
void write_version(std::ostream& out);

// When `first_argument` is --help, -h or --version, writes the matching text and gives true; the
// caller then ends with exit status 0. Any other argument gives false and writes nothing.
[[nodiscard]] bool answer_info_option(std::string_view first_argument, std::ostream& out);
