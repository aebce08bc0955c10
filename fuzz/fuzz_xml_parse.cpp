// The answer reader and the reference decoder on arbitrary answer bodies; the lookups that the
// handlers use run over every tree read. An input whose first byte is 0xFF is repeated into a
// body of up to 256 KB, so that a reader whose cost grows faster than the text runs out of the
// fuzzer's time and memory limits.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tarncli/xmlrpc/api_client.h"
#include "tarncli/xmlrpc/xml_parse.h"

namespace {

constexpr std::size_t large_body = 256 * 1024;

void walk(const member& m, int depth) {
  (void)m.value_of("status");
  (void)m.child_of(m.name()).value_of("faultString");
  (void)m.type();
  if (depth < 8)
    for (const member& c : m.children()) walk(c, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string repeated;
  if (!text.empty() && static_cast<unsigned char>(text.front()) == 0xFF) {
    text.remove_prefix(1);
    if (!text.empty()) {
      repeated.reserve(large_body + text.size());
      while (repeated.size() < large_body) repeated += text;
      text = repeated;
    }
  }
  walk(parse_members(text), 0);
  // The whole-document reading stops where parse_members stops, and tells a place in the text.
  const answer_document document = read_answer_document(text);
  if (!document.whole() && document.cut_at > text.size()) __builtin_trap();
  walk(document.root, 0);
  (void)decode_references(text.substr(0, 4096));
  (void)holds_method_response(text);
  api_client api;
  api.answer_body = std::string(text);
  (void)api.raw_member_value("status");
  return 0;
}
