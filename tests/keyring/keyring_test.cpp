// The password in a real desktop keyring (gnome-keyring-daemon on a private session bus, started
// by with_keyring.sh): stored and read back by tarncli, the fallback without a bus, an item gone
// or out of reach, accounts switched, logout, and a sealed password moving into the keyring.

#include <gtest/gtest.h>

#include <string>

#include "../cli/account_run.h"
#include "common/keyring.h"

namespace {

// Both are emptied, because a client without a bus address may still find the bus socket in the
// runtime folder.
const account_run::environment no_bus = {{"DBUS_SESSION_BUS_ADDRESS", ""}, {"XDG_RUNTIME_DIR", ""}};
// Printed ahead of a command's own output once the provider has been reached. The errors found
// before anything is sent come without it.
const std::string connected = crlf_lines({"", "Connection successful!", ""});
const std::string in_keyring =
    "Login stored for demo on Sandbox (password in the desktop keyring).";

// The tests run tarncli as a program and look into the keyring from their own process, so what was
// stored is checked apart from what tarncli reports. Both need the same session bus.
class keyring : public account_run {
 protected:
  // Hides the function of the base class, so that one has to be called here. Without a bus the
  // suite stops at once and says how to start it.
  static void SetUpTestSuite() {
    account_run::SetUpTestSuite();
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr)
        << "run through tests/keyring/with_keyring.sh";
  }
  // The keyring outlives a single test, so the items of both users are removed. The results are
  // dropped, since a test may have stored only one of them or removed it already.
  void TearDown() override {
    for (const char* name : {"demo", "empty"}) static_cast<void>(keyring_clear("Sandbox", name));
    account_run::TearDown();
  }
  // The password goes in as a line on standard input and not among the arguments.
  tool_result login(const std::string& params, const std::string& password,
                    const std::string& options = {}, const environment& extra = {}) {
    return run({"login", params, options}, password + "\n", extra);
  }
  // Gives "(none)" for a missing item and for a keyring that cannot be reached alike, so it does
  // not tell the two apart.
  static std::string stored(const std::string& name) {
    std::string password;
    const keyring_answer found = keyring_lookup("Sandbox", name, password);
    return found.status == keyring_status::done ? password : "(none)";
  }
};

TEST_F(keyring, login_stores_the_password_there_and_commands_read_it) {
  const tool_result r = login(demo_params, "demo");
  EXPECT_EQ(r.out, connected + crlf_lines({in_keyring}));
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(stored("demo"), "demo");
  const std::string text = read_file(account_file("default"));
  // The settings file holds only a mark that the password is in the keyring, neither the sealed
  // form, which starts with fk1:, nor the plain text.
  EXPECT_NE(text.find("pass=keyring:"), std::string::npos) << text;
  EXPECT_EQ(text.find("fk1:"), std::string::npos) << text;
  EXPECT_EQ(text.find("pass=demo"), std::string::npos) << text;

  const tool_result listed = run({"server.list_servers", "", ""});
  // rfind() with position 0 can match only at the start, so this tests how the output begins.
  EXPECT_EQ(listed.out.rfind(connected, 0), 0u) << listed.out;
  // The settings file has no password, so the one sent here must have come from the keyring.
  EXPECT_EQ(last_password_sent(), "demo");
  EXPECT_EQ(run({"accounts"}).out,
            crlf_lines({"* default  demo on Sandbox, password in the desktop keyring"}));
}

TEST_F(keyring, a_password_out_of_reach_stops_the_command_before_anything_is_sent) {
  ASSERT_EQ(login(demo_params, "demo").exit_status, 0);
  const std::string gone =
      "error: The stored password is no longer in the desktop keyring; log in again";
  const std::string unreachable =
      "error: The stored password is in the desktop keyring, which cannot be reached: no session "
      "bus";
  const struct {
    const char* what;
    bool remove_item;
    environment env;
    std::string options;
    std::string out;
  } cases[] = {
      {"item missing", true, {}, "", crlf_lines({gone})},
      {"item missing, JSON",
       true,
       {},
       "'output' => 'json';",
       "{\"error\":{\"message\":\"The stored password is no longer in the desktop keyring; log in "
       "again\"}}\n"},
      {"no bus", false, no_bus, "", crlf_lines({unreachable})},
  };
  for (const auto& c : cases) {
    // Stored anew in each round, because the round before may have removed it. The "no bus" case
    // needs the item in place, so that the keyring being out of reach is the only reason to fail.
    ASSERT_EQ(keyring_store("Sandbox", "demo", "demo").status, keyring_status::done);
    if (c.remove_item) {
      ASSERT_EQ(keyring_clear("Sandbox", "demo").status, keyring_status::done);
    }
    // Drops the calls of the login and of earlier rounds, so that an empty list means this command
    // sent nothing.
    sandbox->clear_calls();
    const tool_result r = run({"server.list_servers", "", c.options}, {}, c.env);
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.exit_status, 1) << c.what;
    EXPECT_TRUE(sandbox->calls().empty()) << c.what;
  }
}

TEST_F(keyring, without_a_bus_the_password_is_sealed_and_moves_in_at_the_next_login) {
  const tool_result sealed = login(demo_params, "demo", {}, no_bus);
  EXPECT_EQ(sealed.out, connected + crlf_lines({"Login stored for demo on Sandbox (password "
                                                "sealed in the settings file)."}));
  // This process still has its bus, so "(none)" means that no item was stored and not that the
  // keyring was out of reach.
  EXPECT_EQ(stored("demo"), "(none)");
  EXPECT_NE(read_file(account_file("default")).find("pass=fk1:"), std::string::npos);
  // A sealed password keeps working with a keyring present.
  static_cast<void>(run({"server.list_servers", "", ""}));
  EXPECT_EQ(last_password_sent(), "demo");

  // The same login with the bus present again must replace the sealed password in the file with
  // the mark.
  EXPECT_EQ(login(demo_params, "demo").out, connected + crlf_lines({in_keyring}));
  const std::string text = read_file(account_file("default"));
  EXPECT_NE(text.find("pass=keyring:"), std::string::npos) << text;
  EXPECT_EQ(text.find("fk1:"), std::string::npos) << text;
  EXPECT_EQ(stored("demo"), "demo");
}

TEST_F(keyring, accounts_keep_their_own_items_and_logout_removes_one) {
  ASSERT_EQ(login(demo_params, "demo").exit_status, 0);
  // Items are found by server and user name. Both logins are on Sandbox, so the name is what keeps
  // them apart.
  ASSERT_EQ(login(empty_params, "empty", "'account' => 'agency';").exit_status, 0);
  EXPECT_EQ(stored("demo"), "demo");
  EXPECT_EQ(stored("empty"), "empty");

  // The variable picks the account for this run only; the next one has no such setting and uses
  // the default account again.
  static_cast<void>(run({"server.list_servers", "", ""}, {}, {{"TARNCLI_ACCOUNT", "agency"}}));
  EXPECT_EQ(last_password_sent(), "empty");
  static_cast<void>(run({"server.list_servers", "", ""}));
  EXPECT_EQ(last_password_sent(), "demo");

  const tool_result out = run({"logout", "", "'account' => 'agency';"});
  EXPECT_EQ(out.out,
            crlf_lines({"Removed the password of empty on Sandbox from the desktop keyring."}));
  EXPECT_EQ(stored("empty"), "(none)");
  EXPECT_EQ(stored("demo"), "demo");
  // Logout removes the password but leaves the name in the settings file.
  EXPECT_NE(read_file(account_file("agency")).find("name=empty"), std::string::npos);

  // Storing other login data for an account takes the old item away with them.
  ASSERT_EQ(login(empty_params, "empty").exit_status, 0);
  EXPECT_EQ(stored("demo"), "(none)");
  EXPECT_EQ(stored("empty"), "empty");
}

TEST_F(keyring, a_session_logs_in_with_the_password_from_the_keyring) {
  ASSERT_EQ(login(demo_params, "demo").exit_status, 0);
  // The header gives the length of the command in bytes, 19 for "server.list_servers", and the
  // command follows the line break without an end mark. A wrong length would shift the start of
  // the next request.
  const auto request = [](const std::string& c) {
    return "run " + std::to_string(c.size()) + " 0 0\n" + c;
  };
  const std::string requests = request("server.list_servers") + request("domain.get_domain_orders");
  std::vector<std::string> argv{tarncli_path(), "--session", ""};
  // Started directly and not through run(), because a session takes its commands from standard
  // input. The input ends after two requests.
  const tool_result r = run_program(argv, requests, run_environment({}), dir);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out.find("error"), std::string::npos) << r.out;
  EXPECT_EQ(last_password_sent(), "demo");
}

// Runs alone, with a keyring of its own (it stays locked): the item is there, but the locked
// keyring cannot be opened without the desktop's prompt, which a run without a display cannot show.
using keyring_locked = keyring;

TEST_F(keyring_locked, a_locked_keyring_is_not_taken_for_a_lost_item) {
  ASSERT_EQ(login(demo_params, "demo").exit_status, 0);
  // Locks the collection over the same session bus. The item stays in it, which is what sets this
  // case apart from a lost one.
  const tool_result locked = run_program(
      {"/usr/bin/gdbus", "call", "--session", "--dest", "org.freedesktop.secrets", "--object-path",
       "/org/freedesktop/secrets", "--method", "org.freedesktop.Secret.Service.Lock",
       "['/org/freedesktop/secrets/collection/login']"});
  ASSERT_EQ(locked.exit_status, 0) << locked.out;
  sandbox->clear_calls();
  const tool_result r =
      run({"server.list_servers", "", ""}, {}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
  // The message must not be the one that asks for a new login, since the password still exists and
  // only the keyring is closed.
  EXPECT_EQ(r.out, crlf_lines({"error: The stored password is in the desktop keyring, which cannot "
                               "be reached: the keyring is locked"}));
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_TRUE(sandbox->calls().empty());
}

}  // namespace
