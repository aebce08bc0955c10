// The answer reader and the reference decoder on arbitrary answer bodies; the lookups that the
// handlers use run over every tree read.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tarncli/vantel_api.h"
#include "tarncli/xml_parse.h"

namespace {

void walk(const member& m, int depth) {
  (void)m.value_of("status");
  (void)m.child_of(m.name).value_of("faultString");
  if (depth < 8)
    for (const member& c : m.children) walk(c, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  walk(parse_members(text), 0);
  (void)decode_references(text);
  TVantelApi api;
  api.answer_body = std::string(text);
  (void)api.raw_member_value("status");
  return 0;
}
