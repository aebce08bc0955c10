#pragma once
// tarncli --session OPTIONS: several commands in one process, over kept-alive API connections
// (up to max_session_connections), with the version gate and the login check run once.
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
// Answers come in the order of the requests. A caller may write several requests before reading
// answers: reads of the API that it wrote together (up to max_session_connections, once a login
// check has passed) run at the same time, each on a connection of its own. A change, and every
// request that is not such a read, is only run when every earlier request has been answered, and
// nothing after it runs before it is answered. The session's OPTIONS choose its settings file
// as for a single run (run_options.h), which every request reads; a request's options may repeat
// it and add output_file (and the other per-command options), but naming another settings file is
// refused, and so is naming another account. check_login, login (their password would come from
// standard input, which carries the requests), check_auth without a 'pass' key in its parameter
// string (likewise), logout (the session's account stays as it was started) and update_client are
// refused too: S = 2, one "error: " line, nothing sent, the session goes on. A check_auth that
// passes is kept as the session's login check for these login data, so that the commands after it
// (once the caller has stored the data in the settings file) run without one of their own.
//
// Set-up ahead: a version check that finds the tool current counts as the version gate for the
// lifetime (the login check after it does not fetch the version file again), and its answer
// opens the API connection to the server of the settings file's login while the caller reads it;
// a check_auth that passes opens the further connections for the reads that follow it.
//
// A malformed request (not "run C P O", input ending inside a request, a command name over 64
// bytes, a parameter string over 1 MiB, an options string over 64 KiB, a request not complete
// within the idle limit) ends the session: one answer "done 2 N" with an "error: " line, exit
// status 2, nothing read past it. End of input between requests ends it with exit status 0, and
// so does the idle limit: 'session_idle' => 'SECONDS'; in OPTIONS (1 to 3600, a larger count is
// taken as 3600), else 60 s without a request. The first request to the API after the lifetime
// (10 minutes from the start or from the last run of the version gate) runs the gate anew: when it
// passes, the request goes on with the login kept; otherwise its answer is a failed login
// check's, the next request runs the whole login check, and when the gate found the tool
// outdated, that answer is the last and the session ends with exit status 0. The API connections
// are closed with their TLS close alert.

#include <chrono>
#include <cstddef>
#include <string_view>

#include "tarncli/dispatch.h"

// The most API connections one session holds: the reads that run side by side.
inline constexpr std::size_t max_session_connections = 4;

struct session_limits {
  // Without 'session_idle' in the session's options.
  std::chrono::milliseconds idle{std::chrono::seconds(60)};
  // After this, the next request runs the version gate again.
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
