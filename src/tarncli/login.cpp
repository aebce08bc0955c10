#include "tarncli/login.h"
// Placeholder until the login checks land.
bool check_login(const std::string&, const std::string&, const std::string&, TVantelApi&) { return false; }
bool check_auth(const std::string&, const std::string&, const std::string&, TVantelApi&) { return false; }
bool check_client_version(bool) { return true; }
bool update_client() { return false; }
