#include "common/endpoints.h"
// Placeholder until the endpoint-settings module lands.
endpoint_settings load_endpoints(const std::string&) { return {}; }
const endpoint_settings& endpoints() { static const endpoint_settings s; return s; }
host_port split_host_port(const std::string& host) { return {host, 443}; }
