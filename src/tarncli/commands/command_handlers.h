#pragma once
// One function per API command, named in the one command list (common/command_list.h). Each makes
// the call its row describes (call_api(call): method, keys and values) and writes its layout to
// standard output. It gives false when there is no answer to show (the exchange failed, the answer
// could not be read, or it was a fault: then only those lines are written), true otherwise.

#include <string>

#include "common/command_list.h"
#include "tarncli/commands/command_call.h"

// Declared from the one list: a command added there needs only its function, in the file of its
// area (server_info.cpp, server_changes.cpp, domains.cpp, redirects.cpp, support.cpp). The
// tool's own commands (run_update_client ...) are defined in dispatch.cpp.
#define TARN_DECLARE_HANDLER(number, name, handler, ...) bool handler(const command_call& call);
TARN_COMMANDS(TARN_DECLARE_HANDLER)
#undef TARN_DECLARE_HANDLER

// server.get_traffic_graph also writes the decoded image into the file of the call's output path;
// it throws tool_failure naming the file when it cannot be written.
