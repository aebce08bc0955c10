#include "common/ini_file.h"
// Placeholder until the settings-file module lands.
bool ini_file::load(const std::string&) { return false; }
void ini_file::parse(std::string_view) {}
std::string ini_file::get(std::string_view, std::string_view, std::string_view fallback) const { return std::string(fallback); }
void ini_file::set(std::string_view, std::string_view, std::string_view) {}
bool ini_file::has(std::string_view, std::string_view) const { return false; }
std::string ini_file::text() const { return {}; }
bool ini_file::save(const std::string&) const { return false; }
