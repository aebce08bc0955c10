/*
 * Maps command numbers to their functions and runs API commands through them. The table is built
 * from the shared command list, so run_api_command finds a command's row and its function by the
 * same number before bundling both with the values and the client.
 */
#include "tarncli/commands/handlers.h"

#include <utility>

#include "common/command_list.h"
#include "common/command_table.h"
#include "tarncli/commands/command_call.h"
#include "tarncli/commands/command_handlers.h"
#include "tarncli/dispatch.h"

namespace {

#define TARN_HANDLER(number, name, handler, ...) std::pair<int, command_handler>{number, &handler},
constexpr std::pair<int, command_handler> handlers[] = {TARN_COMMANDS(TARN_HANDLER)};
#undef TARN_HANDLER

}  // namespace

const std::string& command_call::value(std::string_view key) const {
  static const std::string empty;
  for (std::size_t i = 0; i < entry.keys.size() && i < values.size(); ++i)
    if (entry.keys[i] == key) return values[i];
  // A static string, because the caller receives a reference that must outlive this call.
  return empty;
}

command_handler handler_of(int number) {
  for (const auto& [n, handler] : handlers)
    if (n == number) return handler;
  return nullptr;
}

bool run_api_command(int number, const std::vector<std::string>& values,
                     const std::string& output_path, api_client& client) {
  const command_entry* entry = command_by_number(number);
  const command_handler handler = handler_of(number);
  // Both lookups must succeed before the row is dereferenced; numbers below the first API command
  // are turned away even if they have a handler.
  if (!entry || !handler || number < command_number::first_api_command) return false;
  return handler(command_call{*entry, values, output_path, client});
}
