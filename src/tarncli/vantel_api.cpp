#include "tarncli/vantel_api.h"
// Placeholder until the API client lands.
bool TVantelApi::debug_get_api_version(const std::string&, const std::string&, const std::string&, const std::string&) { return false; }
bool TVantelApi::debug_check_auth(const std::string&, const std::string&, const std::string&, const std::string&, const std::string&, const std::string&) { return false; }
bool TVantelApi::add_param(std::string_view, std::string_view) { return false; }
void TVantelApi::build_request_body() {}
void TVantelApi::build_request_head() {}
void TVantelApi::send_request() {}
std::string TVantelApi::raw_member_value(std::string_view) const { return {}; }
std::string escape_text(std::string_view text) { return std::string(text); }
