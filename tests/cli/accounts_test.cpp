// Accounts from the console without a desktop keyring: login, logout and accounts, the order in
// which the settings file is looked for, account names, and the move of the old per-user folder.
// Every run here has no session bus, so passwords are sealed in the settings files.

#include <sys/stat.h>

#include "account_run.h"

namespace {

namespace fs = std::filesystem;

// Goes in as `extra`: run_environment has neither name in its own list, so both are appended with
// empty values. A test that passes another list replaces this one, so cases with variables of
// their own start from a copy of it.
const account_run::environment no_bus = {{"DBUS_SESSION_BUS_ADDRESS", ""}, {"XDG_RUNTIME_DIR", ""}};
// What a command prints first once it has connected. The tests look for it with rfind(connected,
// 0), which can match only at position 0 and so checks a prefix.
const std::string connected = crlf_lines({"", "Connection successful!", ""});

// The mask drops the file type and keeps the permission, setuid, setgid and sticky bits. A missing
// path gives 0, which fails a comparison with 0700 or 0600 instead of passing unnoticed.
mode_t mode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class accounts : public account_run {
 protected:
  // Without a terminal the password is read as one line of standard input, hence the added line
  // feed.
  tool_result login(const std::string& params, const std::string& password,
                    const std::string& options = {}, const environment& extra = no_bus) {
    return run({"login", params, options}, password + "\n", extra);
  }
};

TEST_F(accounts, login_checks_then_stores_the_login_for_later_commands) {
  const tool_result stored = login(demo_params, "demo");
  EXPECT_EQ(stored.out, connected + crlf_lines({"Login stored for demo on Sandbox (password "
                                                "sealed in the settings file)."}));
  EXPECT_EQ(stored.exit_status, 0);
  // Exactly one call: the login is checked against the server once, and nothing else is requested.
  EXPECT_EQ(called_methods(), std::vector<std::string>{"debug.check_auth"});
  const std::string text = read_file(account_file("default"));
  EXPECT_NE(text.find("serv=Sandbox"), std::string::npos) << text;
  EXPECT_NE(text.find("name=demo"), std::string::npos) << text;
  // A sealed password starts with fk1:, which tells it from a clear one in the same pass= entry.
  EXPECT_NE(text.find("pass=fk1:"), std::string::npos) << text;
  EXPECT_EQ(text.find("pass=demo"), std::string::npos) << "no clear password";
  EXPECT_EQ(mode_of(folder()), 0700u);
  EXPECT_EQ(mode_of(account_file("default")), 0600u);

  // The README's first command: no options, no config.ini in the current folder.
  sandbox->clear_calls();
  const tool_result listed = run({"server.list_servers", "", ""}, {}, no_bus);
  EXPECT_EQ(listed.exit_status, 0);
  EXPECT_EQ(listed.out.rfind(connected, 0), 0u) << listed.out;
  EXPECT_EQ(last_password_sent(), "demo");
  const tool_result json = run({"server.list_servers", "", "'output' => 'json';"}, {}, no_bus);
  EXPECT_EQ(json.exit_status, 0);
  // JSON output has to start with the object itself, without the connection lines before it, so
  // that it can be parsed as it stands.
  EXPECT_EQ(json.out.rfind("{\"status\":", 0), 0u) << json.out;
}

// On a terminal the password is asked for on standard error and not echoed.
TEST_F(accounts, login_on_a_terminal_asks_without_echo) {
  // pty.fork makes a new terminal the child's standard input, output and error, so `out` collects
  // the prompt and the normal output together. The password is written only after the prompt has
  // appeared; sent earlier, it could be echoed before echo is turned off. Reading from the
  // terminal can raise OSError once the child has exited, which counts as the end of output. Each
  // wait gives up after 30 seconds.
  const std::string script =
      "import os, pty, select, sys, time\n"
      "pid, fd = pty.fork()\n"
      "if pid == 0:\n"
      "    os.execv(sys.argv[1], sys.argv[1:])\n"
      "out = b''\n"
      "def read_until(text, limit):\n"
      "    global out\n"
      "    end = time.time() + limit\n"
      "    while text not in out and time.time() < end:\n"
      "        if select.select([fd], [], [], 0.1)[0]:\n"
      "            try:\n"
      "                data = os.read(fd, 4096)\n"
      "            except OSError:\n"
      "                return\n"
      "            if not data:\n"
      "                return\n"
      "            out += data\n"
      "read_until(b'Password: ', 30)\n"
      "os.write(fd, b'demo\\n')\n"
      "read_until(b'Login stored', 30)\n"
      "os.waitpid(pid, 0)\n"
      "sys.stdout.write(out.decode())\n";
  const tool_result r =
      run_program({python3_path(), "-c", script, tarncli_path(), "login", demo_params, ""}, {},
                  run_environment(no_bus), dir);
  EXPECT_EQ(r.out.rfind("Password: ", 0), 0u) << r.out;
  // The line end belongs to the search: the success message also contains the word demo, but
  // followed by " on Sandbox". An echoed password would show up as demo and CR LF, because the
  // terminal turns the line feed into both.
  EXPECT_EQ(r.out.find("demo\r\n"), std::string::npos) << "echoed: " << r.out;
  EXPECT_NE(r.out.find("Login stored for demo on Sandbox"), std::string::npos) << r.out;
}

// The slash case matters because the name becomes part of a path: '../x' would give
// accounts/../x.ini, a file outside the accounts folder. The 65 letters are one more than the
// limit of 64.
TEST_F(accounts, failed_or_refused_logins_store_nothing) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    int status;
    const char* first_line;
  } cases[] = {
      {"wrong password", {"login", demo_params, ""}, 1, "error: Authentication failed"},
      {"no login name",
       {"login", "'serv' => 'Sandbox';", ""},
       2,
       "error: login needs 'serv' and 'name' in the parameter string"},
      {"a line break in the name",
       {"login", "'serv' => 'Sandbox'; 'name' => 'de\nmo';", ""},
       2,
       "error: 'serv' and 'name' cannot hold line breaks or other control characters"},
      {"account name with a slash",
       {"login", demo_params, "'account' => '../x';"},
       2,
       "error: an account name has 1 to 64 characters: letters, digits, '-', '_' and '.'"},
      {"account name too long",
       {"login", demo_params, "'account' => '" + std::string(65, 'a') + "';"},
       2,
       "error: an account name has 1 to 64 characters: letters, digits, '-', '_' and '.'"},
  };
  for (const auto& c : cases) {
    const tool_result r = run(c.args, "wrong\n", no_bus);
    EXPECT_EQ(r.exit_status, c.status) << c.what;
    EXPECT_EQ(r.out.find(c.first_line), 0u) << c.what << ": " << r.out;
    EXPECT_EQ(r.out.find("Login stored"), std::string::npos) << c.what;
    // Not even an empty folder may be left behind. The cases share one temporary folder, so a
    // folder created by one case would fail the later ones as well.
    EXPECT_FALSE(fs::exists(folder())) << c.what;
  }
}

// The two logins have different passwords, so the password the sandbox receives shows which
// settings file a call has used.
TEST_F(accounts, two_accounts_are_listed_and_chosen_per_call) {
  ASSERT_EQ(login(demo_params, "demo").exit_status, 0);
  ASSERT_EQ(login(empty_params, "empty", "'account' => 'agency';").exit_status, 0);
  EXPECT_TRUE(fs::exists(account_file("agency")));
  EXPECT_EQ(mode_of(folder() + "/accounts"), 0700u);

  // The star marks the account a command would use without further options, and names are padded
  // so that the logins line up.
  const std::string listing =
      crlf_lines({"* default  demo on Sandbox, password sealed in the settings file",
                  "  agency   empty on Sandbox, password sealed in the settings file"});
  EXPECT_EQ(run({"accounts"}, {}, no_bus).out, listing);
  // The first line is still that of default; it begins with a space because the environment now
  // selects agency, which takes the star.
  EXPECT_EQ(run({"accounts"}, {}, {{"TARNCLI_ACCOUNT", "agency"}}).out[0], ' ');

  // The cases set two ways of choosing against each other to fix their precedence. The relative
  // paths are resolved from the run's current folder, `dir`, so xdg/tarnwick/config.ini is the
  // file of the default account.
  const struct {
    const char* what;
    std::string options;
    environment env;
    const char* password;
  } cases[] = {
      {"no choice: default", "", {}, "demo"},
      {"account option", "'account' => 'agency';", {}, "empty"},
      {"TARNCLI_ACCOUNT", "", {{"TARNCLI_ACCOUNT", "agency"}}, "empty"},
      {"account option over TARNCLI_ACCOUNT",
       "'account' => 'default';",
       {{"TARNCLI_ACCOUNT", "agency"}},
       "demo"},
      {"TARNCLI_CONFIG over TARNCLI_ACCOUNT",
       "",
       {{"TARNCLI_CONFIG", "xdg/tarnwick/config.ini"}, {"TARNCLI_ACCOUNT", "agency"}},
       "demo"},
      {"config_file over the account option",
       "'config_file' => 'xdg/tarnwick/accounts/agency.ini'; 'account' => 'default';",
       {},
       "empty"},
  };
  for (const auto& c : cases) {
    // Without this, a run that sent nothing would be judged by the password of the case before;
    // now it yields "(no call)".
    sandbox->clear_calls();
    environment env = no_bus;
    env.insert(env.end(), c.env.begin(), c.env.end());
    const tool_result r = run({"server.list_servers", "", c.options}, {}, env);
    EXPECT_EQ(r.out.rfind(connected, 0), 0u) << c.what << ": " << r.out;
    EXPECT_EQ(last_password_sent(), c.password) << c.what;
  }

  // ./config.ini, where it exists, comes before the accounts (scripts of older versions).
  std::ofstream(dir + "/config.ini") << "[login]\nname=demo\npass=local\nserv=Sandbox\n";
  sandbox->clear_calls();
  // Neither stored account has the password "local", so receiving it proves that ./config.ini was
  // read despite TARNCLI_ACCOUNT. The result is dropped, since only the password sent counts. This
  // step comes last because the file would also decide the cases above.
  static_cast<void>(run({"server.list_servers", "", ""}, {}, {{"TARNCLI_ACCOUNT", "agency"}}));
  EXPECT_EQ(last_password_sent(), "local");
}

// An account or file chosen explicitly is reported alone. With TARNCLI_ACCOUNT the message lists
// config.ini too, as that file is looked for first.
TEST_F(accounts, a_missing_settings_file_names_the_files_looked_at) {
  const std::string account = account_file("agency");
  const struct {
    const char* what;
    std::string options;
    environment env;
    std::string line;
  } cases[] = {
      {"nothing stored", "", {}, no_settings_line(dir)},
      {"unknown account", "'account' => 'agency';", {}, "config \"" + account + "\" not found\r\n"},
      {"unknown account from the environment",
       "",
       {{"TARNCLI_ACCOUNT", "agency"}},
       "config \"" + account + "\" not found (looked at \"config.ini\", \"" + account +
           "\"; store a login with tarncli login)\r\n"},
      {"TARNCLI_CONFIG",
       "",
       {{"TARNCLI_CONFIG", dir + "/nowhere.ini"}},
       "config \"" + dir + "/nowhere.ini\" not found\r\n"},
      {"refused name from the environment",
       "",
       {{"TARNCLI_ACCOUNT", "a b"}},
       "error: an account name has 1 to 64 characters: letters, digits, '-', '_' and '.'\r\n"},
  };
  for (const auto& c : cases) {
    environment env = no_bus;
    env.insert(env.end(), c.env.begin(), c.env.end());
    const tool_result r = run({"server.list_servers", "", c.options}, {}, env);
    EXPECT_EQ(r.out, c.line) << c.what;
  }
  // No case may reach the server: the settings are resolved before a call is made.
  EXPECT_TRUE(sandbox->calls().empty());
  EXPECT_EQ(run({"accounts"}, {}, no_bus).out,
            crlf_lines({"No accounts stored in " + folder() + "; store one with tarncli login."}));
}

TEST_F(accounts, logout_removes_only_the_password) {
  ASSERT_EQ(login(demo_params, "demo").exit_status, 0);
  const tool_result out = run({"logout", "", ""}, {}, no_bus);
  EXPECT_EQ(out.exit_status, 0);
  EXPECT_EQ(out.out,
            crlf_lines({"Removed the sealed password of demo on Sandbox from the settings file."}));
  const std::string text = read_file(account_file("default"));
  EXPECT_NE(text.find("name=demo"), std::string::npos) << text;
  EXPECT_EQ(text.find("fk1:"), std::string::npos) << text;
  // The entry keeps its name and server, so a second logout can still say whose password is
  // absent.
  EXPECT_EQ(run({"logout", "", ""}, {}, no_bus).out,
            crlf_lines({"No stored password of demo on Sandbox to remove."}));
  EXPECT_EQ(run({"logout", "", "'account' => 'other';"}, {}, no_bus).exit_status, 1);
}

TEST_F(accounts, a_session_keeps_its_account) {
  ASSERT_EQ(login(demo_params, "demo").exit_status, 0);
  ASSERT_EQ(login(empty_params, "empty", "'account' => 'agency';").exit_status, 0);
  // A request is a header with the byte lengths of command, parameters and options, then the three
  // strings without separators: request("logout", "", "") gives "run 6 0 0", a line feed and
  // "logout". With the lengths known, the strings need no escaping.
  const auto request = [](const std::string& c, const std::string& p, const std::string& o) {
    return "run " + std::to_string(c.size()) + " " + std::to_string(p.size()) + " " +
           std::to_string(o.size()) + "\n" + c + p + o;
  };
  // Only the first request is valid. The other three are refused one by one, yet the session goes
  // on and ends with status 0.
  const std::string requests = request("server.list_servers", "", "") +
                               request("server.list_servers", "", "'account' => 'default';") +
                               request("login", demo_params, "") + request("logout", "", "");
  std::vector<std::string> argv{tarncli_path(), "--session", "'account' => 'agency';"};
  const tool_result r = run_program(argv, requests, run_environment(no_bus), dir);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_NE(r.out.find("done 0 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("error: a request in a session cannot name another settings file"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("error: login cannot run in a session"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("error: logout cannot run in a session"), std::string::npos) << r.out;
  EXPECT_NE(read_file(account_file("agency")).find("pass=fk1:"), std::string::npos);
  // Had the second request switched accounts, the last password would be "demo".
  EXPECT_EQ(last_password_sent(), "empty");
}

TEST_F(accounts, the_old_folder_moves_over_once) {
  const std::string old = home() + "/Quellar/Tarnwick";
  fs::create_directories(old + "/temp");
  fs::create_directories(old + "/notes");
  // The CR LF line ends and the [window] section, which has nothing to do with the login, show
  // that the file is moved byte for byte.
  const std::string settings =
      "[login]\r\nname=demo\r\npass=demo\r\nserv=Sandbox\r\n[window]\r\nx=1\r\n";
  std::ofstream(old + "/config.ini", std::ios::binary) << settings;
  ::chmod((old + "/config.ini").c_str(), 0640);
  std::ofstream(old + "/notes/a.txt") << "kept";
  std::ofstream(old + "/temp/graph.png") << "old graph";

  const tool_result first = run_with_errors({"server.list_servers", "", ""}, no_bus);
  EXPECT_EQ(first.out.rfind("Settings moved from " + old + " to " + folder() + ".\n", 0), 0u)
      << first.out;
  EXPECT_EQ(read_file(account_file("default")), settings);
  // 0640 differs from the 0600 of a file written by login, so it can only have come from the old
  // file.
  EXPECT_EQ(mode_of(account_file("default")), 0640u);
  EXPECT_EQ(read_file(folder() + "/notes/a.txt"), "kept");
  // The temp folder is left out of the move, and the old folder goes together with its parent,
  // which is empty by then.
  EXPECT_FALSE(fs::exists(folder() + "/temp"));
  EXPECT_FALSE(fs::exists(home() + "/Quellar"));
  // The command that moves the folder already uses the moved settings.
  EXPECT_EQ(last_password_sent(), "demo");

  const tool_result second = run_with_errors({"server.list_servers", "", ""}, no_bus);
  EXPECT_EQ(second.out.find("Settings moved"), std::string::npos) << second.out;
}

TEST_F(accounts, a_move_that_fails_half_way_keeps_the_old_folder) {
  const std::string old = home() + "/Quellar/Tarnwick";
  fs::create_directories(old);
  std::ofstream(old + "/config.ini") << "[login]\nname=demo\n";
  std::ofstream(old + "/b.txt") << "b";
  // A folder where the copy of b.txt must go: that copy fails after config.ini was copied.
  fs::create_directories(folder() + "/b.txt");

  const tool_result r = run_with_errors({"accounts"}, no_bus);
  EXPECT_EQ(r.out.rfind("Settings not moved from " + old + " to " + folder() +
                            ": a copy failed (b.txt); the old folder is kept.\n",
                        0),
            0u)
      << r.out;
  EXPECT_EQ(read_file(old + "/config.ini"), "[login]\nname=demo\n");
  EXPECT_EQ(read_file(old + "/b.txt"), "b");
  // The copy of config.ini that succeeded must not stay, or later commands would find half-moved
  // settings in the new folder.
  EXPECT_FALSE(fs::exists(account_file("default")));
}

}  // namespace
