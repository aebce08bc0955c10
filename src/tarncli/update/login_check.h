#pragma once
// The login checks: the version gate, then a debug call with the customer's login data.

#include <string>

#include <string_view>

class api_client;

// What a login check that passed writes (with its own line ends).
inline constexpr std::string_view login_success_text = "\r\nConnection successful!\r\n";
// Writes that the login data work: after a login check that passed, and in a session for a
// command whose login check passed earlier, so that its output is a single run's.
void write_login_success();

// Version gate, then debug.get_api_version with the given login data. Writes its lines; gives
// true when the login data work, leaving the client set up for the command that follows.
bool check_login(const std::string& server_name, const std::string& login_name,
                 const std::string& password, api_client& client);
// As check_login, with debug.check_auth announcing the client's name and version.
bool check_auth(const std::string& server_name, const std::string& login_name,
                const std::string& password, api_client& client);
