#include "common/protect.h"
// Placeholder until the protected-password module lands.
std::string protect_password(std::string_view) { return {}; }
std::string unprotect_password(std::string_view stored) { return std::string(stored); }
