#include "tarncli/xml_parse.h"
// Placeholder until the answer reader lands.
member& member::add_child() { return children.emplace_back(); }
const std::string& member::value_of(std::string_view) const { static const std::string empty; return empty; }
const member& member::child_of(std::string_view) const { static const member empty; return empty; }
member parse_members(std::string_view, std::size_t) { return {}; }
bool check_fault(const member&) { return false; }
std::string decode_references(std::string_view text) { return std::string(text); }
