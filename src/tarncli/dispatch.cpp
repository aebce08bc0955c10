#include "tarncli/dispatch.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>

#include "common/command_kind.h"
#include "common/command_table.h"
#include "common/endpoints.h"
#include "common/ini_file.h"
#include "common/stored_login.h"
#include "common/text.h"
#include "tarncli/account_commands.h"
#include "tarncli/net/diagnostics.h"
#include "tarncli/params.h"
#include "tarncli/password_input.h"
#include "tarncli/run_options.h"
#include "tarncli/run_output.h"
#include "tarncli/tool_failure.h"
#include "tarncli/tool_output.h"
#include "tarncli/usage.h"
#include "tarncli/xmlrpc/api_client.h"

namespace {

// The command values may hold the password; they are wiped when the run ends.
struct command_values {
  std::vector<std::string> items;
  command_values() = default;
  command_values(const command_values&) = delete;
  command_values& operator=(const command_values&) = delete;
  ~command_values() {
    for (std::string& s : items) wipe(s);
  }
};

// Only a regular file counts: a FIFO or a device in its place would block the run or be read
// without end.
bool names_existing_file(const std::string& path) {
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  return !ec && std::filesystem::is_regular_file(st);
}

int run(const std::vector<std::string>& args, int input_fd, const command_actions& actions,
        api_link& link, std::string_view default_settings_path, api_connection& connection) {
  const auto arg = [&](std::size_t i) -> const std::string& {
    static const std::string empty;
    return i < args.size() ? args[i] : empty;
  };
  const std::string& command = arg(0);
  const std::string& param_text = arg(1);
  const std::string& option_text = arg(2);

  begin_run_output(output_form::text);
  forget_failure_cause();
  int number = 0;
  const command_entry* entry = find_command(command);
  command_values values;

  // A usage error of the options is told before anything else is done: nothing is read, fetched
  // or sent.
  const std::string usage_error = output_usage_error(option_text, entry);
  if (!usage_error.empty()) {
    write_line(usage_error);
    return usage_error_status;
  }
  run_options options = read_run_options(option_text, default_settings_path);
  if (!options.account_error.empty()) {
    write_line(options.account_error);
    return usage_error_status;
  }
  options.output = read_output_option(option_text).value_or(output_form::text);
  begin_run_output(options.output);
  if (!entry && is_account_command(command))
    return run_account_command(command, param_text, option_text, input_fd, actions, link);
  const std::string& settings_path = options.settings_path;
  const std::string& output_path = options.output_path;
  if (param_value("debug", option_text) == "1") set_debug_trace(true);

  // A command that cannot do its work without an option is refused before anything is read.
  if (entry && entry->number == command_number::server_get_traffic_graph && output_path.empty()) {
    write_error_line("error: " + std::string(entry->name) +
                     " needs the option 'output_file' (the file the image is written to)");
    return usage_error_status;
  }

  if (entry) {
    number = entry->number;
    for (std::string_view key : entry->keys) values.items.push_back(param_value(key, param_text));
    // The GUI passes the password on standard input, never on the command line.
    const bool login_command =
        number == command_number::check_login || number == command_number::check_auth;
    if (login_command && !has_param("pass", param_text)) {
      const auto pass = std::find(entry->keys.begin(), entry->keys.end(), "pass");
      read_password_line(input_fd,
                         values.items[static_cast<std::size_t>(pass - entry->keys.begin())]);
    }
  }

  // An unknown command writes what it always wrote on standard output (the not-found line of the
  // settings file comes first), and says on standard error which name was not known.
  if (!entry) {
    if (!names_existing_file(settings_path))
      write_line(settings_not_found_line(options));
    else
      write_line("syntax is \"<command>\" \"'<param1>' => '<value1>'; ...\"");
    if (!command.empty()) write_unknown_command(command);
    return usage_error_status;
  }
  trace_step("settings file " + settings_path);
  if (debug_trace_on()) {
    const std::string& source = endpoints().source;
    trace_step("endpoints file " + (source.empty() ? "none: the built-in defaults" : source));
  }
  if (!names_existing_file(settings_path)) {
    report_failure(settings_not_found_line(options));
    return finish_run_output();
  }

  api_client client;
  client.connection = &connection;
  client.change_after_login = !command_is_read(command);
  client.version_gate_passed = link.version_gate_fresh();
  const command_call call{*entry, values.items, output_path, client, &actions};
  if (number < command_number::first_api_command) {
    handler_of(number)(call);
  } else {
    // A settings file that cannot be read gives empty login data; the login check reports it.
    ini_file settings;
    if (!settings.load(settings_path) && settings.too_large()) {
      report_failure("error: settings file " + one_line(settings_path) + " is larger than 1 MiB");
      return finish_run_output();
    }
    command_values login;  // serv, name, pass
    login.items.resize(3);
    login.items[0] = settings.get("login", "serv");
    login.items[1] = settings.get("login", "name");
    // The stored value is taken from the document's own (wiped) line, not copied. A password in
    // the keyring is asked for once in a session: the link keeps it with the login data.
    const bool in_keyring = password_in_keyring(settings);
    if (!in_keyring || !link.stored_password(login.items[0], login.items[1], login.items[2])) {
      const stored_password_result read = read_stored_password(settings, login.items[2]);
      if (!read.ok) {
        report_failure("error: " + read.error);
        static_cast<void>(finish_run_output());
        return json_failure_status;
      }
      if (in_keyring) link.keep_stored_password(login.items[0], login.items[1], login.items[2]);
    }
    // Once a login check has passed for these login data (earlier in a session), the command
    // goes out as the login check left the client, without repeating the check; the output is
    // what the check would write again.
    if (std::optional<api_client> logged_in =
            link.logged_in(login.items[0], login.items[1], login.items[2])) {
      write_login_success();
      logged_in->connection = &connection;
      actions.run_api_command(number, values.items, output_path, *logged_in);
    } else if (actions.check_login(login.items[0], login.items[1], login.items[2], client)) {
      link.remember_login(login.items[0], login.items[1], login.items[2], client);
      actions.run_api_command(number, values.items, output_path, client);
    }
  }
  return finish_run_output();
}

}  // namespace

bool run_update_client(const command_call& call) { return call.actions->update_client(); }

bool run_check_client_version(const command_call& call) {
  return call.actions->check_client_version(false) != client_version::unreadable;
}

bool run_check_login(const command_call& call) {
  return call.actions->check_login(call.value("serv"), call.value("name"), call.value("pass"),
                                   call.client);
}

bool run_check_auth(const command_call& call) {
  return call.actions->check_auth(call.value("serv"), call.value("name"), call.value("pass"),
                                  call.client);
}

void write_failure_report(std::string_view kind, std::string_view message) {
  std::string detail(kind);
  detail += ": ";
  detail += message;
  if (run_output_form() == output_form::json) {
    write_unexpected_failure_document(unexpected_failure_line, detail);
  } else {
    write_line(unexpected_failure_line);
    // The message may quote the server's text; it stays on its one line.
    write_line({}, detail);
  }
  tool_out().flush();
}

int run_command_line(const std::vector<std::string>& args, int input_fd,
                     const command_actions& actions) {
  api_link link;
  return run_command_line(args, input_fd, actions, link, {});
}

int run_command_line(const std::vector<std::string>& args, int input_fd,
                     const command_actions& actions, api_link& link,
                     std::string_view default_settings_path, api_connection* connection) {
  try {
    const int status = run(args, input_fd, actions, link, default_settings_path,
                           connection ? *connection : link.connection);
    tool_out().flush();
    return status;
  } catch (const tool_failure& failure) {
    write_failure_report(failure.kind(), failure.what());
    // A file that cannot be written is a failure of this run's work, not of the tool.
    if (failure.kind() == "file error") return handled_failure_status;
  } catch (const std::filesystem::filesystem_error& failure) {
    write_failure_report("file error", failure.what());
    return handled_failure_status;
  } catch (const std::exception& failure) {
    write_failure_report("internal error", failure.what());
  } catch (...) {
    write_failure_report("internal error", "unknown failure");
  }
  return run_output_form() == output_form::json ? json_failure_status : unexpected_failure_status;
}
