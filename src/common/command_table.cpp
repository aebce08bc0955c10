#include "common/command_table.h"

#include <array>
#include <initializer_list>

#include "common/command_list.h"

namespace {

// The keys of each row, each list an array of its own so that the table can view it.
template <int number>
struct row_keys;

#define TARN_ROW_KEYS(number, name, handler, ...)                                            \
  template <>                                                                                \
  struct row_keys<number> {                                                                  \
    static constexpr std::array<std::string_view,                                            \
                                std::initializer_list<std::string_view>{__VA_ARGS__}.size()> \
        keys{__VA_ARGS__};                                                                   \
  };
TARN_COMMANDS(TARN_ROW_KEYS)
#undef TARN_ROW_KEYS

#define TARN_ROW(number, name, handler, ...) command_entry{number, name, row_keys<number>::keys},
constexpr command_entry table[] = {TARN_COMMANDS(TARN_ROW)};
#undef TARN_ROW

}  // namespace

std::span<const command_entry> command_table() { return table; }

const command_entry* find_command(std::string_view name) {
  for (const command_entry& entry : table)
    if (entry.name == name) return &entry;
  return nullptr;
}

const command_entry* command_by_number(int number) {
  for (const command_entry& entry : table)
    if (entry.number == number) return &entry;
  return nullptr;
}
