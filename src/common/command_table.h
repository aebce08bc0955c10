#pragma once
// The commands of tarncli, numbered the same way in both programs (made from the one list of
// common/command_list.h). The command line carries the name; the values are taken from the
// parameter string under exactly the keys listed, in order.

#include <span>
#include <string_view>
#include <vector>

#include "common/command_list.h"

// Whether a command changes anything at the provider. A read may be sent again when its answer
// was lost; a change never is.
enum class command_mark { read, change };

struct command_entry {
  int number;
  std::string_view name;  // also the XML-RPC method name for the API commands (5 and later)
  std::span<const std::string_view> keys;
  command_mark mark;
  std::string_view summary;  // what the command does, one sentence or two
  std::string_view layout;   // the labels of its text layout, in order
  std::string_view answer;   // the shape of its JSON document; empty for the tool's own commands
};

// What a parameter key means, the same for every command that takes it.
struct key_help {
  std::string_view key;
  std::string_view meaning;
  std::string_view values;   // the values the API allows, as words for people; empty when free
  std::string_view example;  // a value for the example call
  bool required;             // the API refuses the command when the value is empty
  // Sent only when the value is not empty (the traffic graph's mode and language); every other
  // key is sent also when empty.
  bool sent_when_empty;
  // The fixed values, each a word of its own, offered by the shell completions; empty when free.
  std::span<const std::string_view> choices;
};

// All commands, in the order of their numbers.
[[nodiscard]] std::span<const command_entry> command_table();

// The entry whose name equals `name` exactly (case and blanks matter); nullptr when none does.
[[nodiscard]] const command_entry* find_command(std::string_view name);
// The entry with this number; nullptr when there is none.
[[nodiscard]] const command_entry* command_by_number(int number);

// True for a command that changes nothing at the provider (every get_*/list_* command and the
// checks of login and version); false for a change and for a number that is not in the table.
[[nodiscard]] bool command_is_read(int number);
[[nodiscard]] bool command_is_read(const command_entry& entry);

// The API commands (5 to 29) are those whose name holds an area and a dot.
[[nodiscard]] bool is_api_command(const command_entry& entry);

// What `key` means; nullptr for a key that no command takes.
[[nodiscard]] const key_help* find_key_help(std::string_view key);
// Every key of the key table, in the order of first use in the command table.
[[nodiscard]] std::span<const key_help> key_table();

// The names of the table closest to `typed` by edit distance (insertions, deletions, changes and
// swaps of neighbours), nearest first and in table order among equals: at most three, and only
// names close enough to be a likely typing error. Empty when none is. `more_names` are compared
// too (the tool's commands outside the table), after the table's.
[[nodiscard]] std::vector<std::string_view> closest_command_names(
    std::string_view typed, std::span<const std::string_view> more_names = {});

// The number of the command named `name` in the one list; a name that is not there does not
// compile.
[[nodiscard]] consteval int command_number_of(std::string_view name) {
#define TARN_NUMBER_OF(number, command_name, handler, ...) \
  if (name == command_name) return number;
  TARN_COMMANDS(TARN_NUMBER_OF)
#undef TARN_NUMBER_OF
  throw "no command of that name";
}

// The tool's own commands (1 to 4) and the first API command; every later number is an API
// command too.
namespace command_number {
inline constexpr int update_client = command_number_of("update_client");
inline constexpr int check_client_version = command_number_of("check_client_version");
inline constexpr int check_login = command_number_of("check_login");
inline constexpr int check_auth = command_number_of("check_auth");
inline constexpr int first_api_command = command_number_of("support.get_customer_ticket_data");
}  // namespace command_number

// Every command by the name of its function in the one list: the API commands under their own
// names, dots written as underscores (command_number::server_get_details), the tool's own under
// the names of their runners (command_number::run_check_login). Callers that run commands by
// number (tarnwick) use these.
namespace command_number {
#define TARN_NUMBER_CONSTANT(number, command_name, handler, ...) \
  inline constexpr int handler = number;
TARN_COMMANDS(TARN_NUMBER_CONSTANT)
#undef TARN_NUMBER_CONSTANT
}  // namespace command_number
