#pragma once
// The tool's own commands around the API: login checks, the version gate and the self-update.

#include <string>

class api_client;

// Version gate, then debug.get_api_version with the given login data. Writes its lines.
bool check_login(const std::string& server_name, const std::string& login_name,
                 const std::string& password, api_client& client);
// As check_login, with debug.check_auth announcing the client's name and version.
bool check_auth(const std::string& server_name, const std::string& login_name,
                const std::string& password, api_client& client);
// True when the tool is outdated or the version file cannot be fetched; verbose unless quiet.
bool check_client_version(bool quiet);
// True when a verified setup program was started.
bool update_client();
