#pragma once
// What `tarncli --help`, `tarncli help COMMAND` and `tarncli --version` print. The texts are for
// people at a terminal: plain LF line ends, written before the settings file is looked for, exit
// status 0. tarnwick never asks for them, so the tool's output contract stays as it is.

#include <optional>
#include <ostream>
#include <string>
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

// The help of one command, all of it from its row of the command table and the key table: what it
// does, how a call is written, each parameter key with its meaning, whether it is required and
// its allowed values, the options it needs or takes, an example call, the labels of its text
// layout and the shape of its JSON document.
void write_command_help(std::ostream& out, const command_entry& entry);
// The help of one of the account commands (login, logout, accounts), from its row of their list.
struct account_command;
void write_account_command_help(std::ostream& out, const account_command& command);

// On standard error: "error: unknown command 'NAME'" and, when names of the table are close to
// it, "; did you mean 'A'?" ('A' or 'B', 'A', 'B' or 'C'). The typed name is shown with its
// control characters escaped, so that it cannot forge a line.
void write_unknown_command(std::string_view typed);

// Answers the requests for help and the version, which need no settings file: --help, -h and
// help (the usage on `out`, 0), --version (0), help COMMAND and COMMAND --help (that command's
// help on `out`, 0; an unknown COMMAND is named on standard error, usage_error_status). Gives
// the exit status when `args` (the arguments without the program name) are such a request,
// nothing otherwise (and writes nothing then).
[[nodiscard]] std::optional<int> answer_help_request(const std::vector<std::string>& args,
                                                     std::ostream& out);
