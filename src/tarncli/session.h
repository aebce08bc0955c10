#pragma once
// tarncli --session OPTIONS: several commands in one process, over one kept-alive API connection,
// with the version gate and the login check run once.
//
// Wire format (callers outside this program rely on it, byte for byte):
//   request, on standard input:  "run C P O" LF, then exactly C + P + O bytes: the command name,
//                                the parameter string and the options string, as they would
//                                stand on the command line (C, P, O decimal byte counts, one
//                                blank between them)
//   answer, on standard output:  "done S N" LF, then exactly N bytes: what a run
//                                `tarncli COMMAND PARAMS OPTIONS` would have written at that
//                                moment, S being its exit status; written out as soon as it is
//                                complete
// Requests are answered one at a time, in order. The session's OPTIONS choose its settings file
// as for a single run (run_options.h), which every request reads; a request's options may repeat it
// and add output_file (and the other per-command options), but naming another settings file is
// refused, and so is naming another account. check_login, check_auth, login (their password
// would come from standard input, which carries the requests), logout (the session's account
// stays as it was started) and update_client are refused too: S = 2, one "error: " line, nothing
// sent, the session goes on.
//
// A malformed request (not "run C P O", input ending inside a request, a command name over 64
// bytes, a parameter string over 1 MiB, an options string over 64 KiB, a request not complete
// within the idle limit) ends the session: one answer "done 2 N" with an "error: " line, exit
// status 2, nothing read past it. End of input between requests ends it with exit status 0, and
// so do the idle limit (60 s without a request) and the lifetime (10 minutes from the start; a
// request already waiting then is still answered, with the version gate and the login check run
// anew, and ends the session). The API connection is closed with its TLS close alert.

#include <chrono>
#include <cstddef>
#include <string_view>

#include "tarncli/dispatch.h"

struct session_limits {
  std::chrono::milliseconds idle{std::chrono::seconds(60)};
  std::chrono::milliseconds lifetime{std::chrono::minutes(10)};
};

// The bounds of one request. A request line ("run C P O", counts of up to 20 digits) is read up to
// this many bytes and its LF; a longer one is malformed.
inline constexpr std::size_t max_session_request_line_bytes = 4 + 3 * 20 + 2;
inline constexpr std::size_t max_session_command_bytes = 64;
inline constexpr std::size_t max_session_params_bytes = std::size_t{1024} * 1024;
inline constexpr std::size_t max_session_options_bytes = std::size_t{64} * 1024;

// Serves the requests read from `in_fd`, writing the answers to `out_fd`; gives the exit status.
// The commands run through run_command_line with `actions` (tests give their own).
[[nodiscard]] int run_session(std::string_view session_options, int in_fd, int out_fd,
                              const session_limits& limits = {},
                              const command_actions& actions = {});
