// The Debian package as a customer gets it: unpacked with dpkg-deb -x into a temporary root and
// started through the links in usr/bin, without TARNWICK_ENDPOINTS, so the programs must find
// their own folder, each other and the endpoints.ini there.

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/login_run.h"
#include "common/command_table.h"
#include "common/endpoints.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string package_file() {
  const char* named = std::getenv("TARN_PACKAGE");
  return named && *named ? named : PACKAGE_FILE;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A loopback listener standing in for the download server: it only notes that someone connected.
class listener {
 public:
  listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("listener failed");
    port_ = ntohs(address.sin_port);
  }
  ~listener() { ::close(fd_); }
  listener(const listener&) = delete;
  listener& operator=(const listener&) = delete;

  [[nodiscard]] int port() const { return port_; }
  // True when a connection arrives within `timeout`; the connection is closed at once.
  bool accepted_within(std::chrono::milliseconds timeout) const {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) != 1) return false;
    const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return false;
    ::close(client);
    return true;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A program started without waiting for it; the destructor ends it if it still runs.
class running_program {
 public:
  running_program(const std::string& path, const std::vector<std::string>& env_changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.insert(env.end(), env_changes.begin(), env_changes.end());  // later entries win
    pid_ = ::fork();
    if (pid_ == 0) {
      std::vector<char*> c_env;
      for (std::string& entry : env) c_env.push_back(entry.data());
      c_env.push_back(nullptr);
      const int null_fd = ::open("/dev/null", O_RDWR);
      ::dup2(null_fd, 0);
      ::dup2(null_fd, 1);
      char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
      ::execve(path.c_str(), argv, c_env.data());
      ::_exit(127);
    }
  }
  ~running_program() { stop(); }
  running_program(const running_program&) = delete;
  running_program& operator=(const running_program&) = delete;

  [[nodiscard]] bool running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

class unpacked_package : public login_run {
 protected:
  static void SetUpTestSuite() {
    login_run::SetUpTestSuite();
    root = make_temp_folder("tarn-package");
    unpack_result = run_program({DPKG_DEB, "-x", package_file(), root});
    program_dir = fs::path(root) / "usr/lib/tarnwick";
    original_endpoints = read_text(program_dir / "endpoints.ini");
  }
  static void TearDownTestSuite() {
    fs::remove_all(root);
    login_run::TearDownTestSuite();
  }
  void SetUp() override {
    login_run::SetUp();
    ASSERT_EQ(unpack_result.exit_status, 0) << "dpkg-deb -x " << package_file();
  }

  // Puts the endpoint settings the test chose (login_run's copy) beside the unpacked programs.
  void install_endpoints(const std::map<std::string, std::string>& changes) {
    use_endpoints(changes);
    fs::copy_file(endpoints_path, program_dir / "endpoints.ini",
                  fs::copy_options::overwrite_existing);
  }

  // The programs find nothing but what lies beside them.
  [[nodiscard]] std::vector<std::pair<std::string, std::string>> user_environment() const {
    return {{"TARNWICK_ENDPOINTS", ""}, {"HOME", dir},
            {"USERPROFILE", dir},       {"XDG_DATA_HOME", dir + "/data"},
            {"XDG_CONFIG_HOME", ""},    {"DBUS_SESSION_BUS_ADDRESS", ""},
            {"XDG_RUNTIME_DIR", ""},    {"TEMP", temp}};
  }

  tool_result unpacked_tarncli(const std::vector<std::string>& args,
                               const std::string& input = {}) {
    std::vector<std::string> argv{root + "/usr/bin/tarncli"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, input, user_environment(), dir);
  }

  static inline std::string root;
  static inline tool_result unpack_result;
  static inline fs::path program_dir;
  static inline std::string original_endpoints;
};

TEST_F(unpacked_package, lays_out_a_desktop_installation) {
  struct entry {
    const char* path;
    const char* link_target;  // nullptr: a regular file
  };
  const entry expected[] = {
      {"usr/bin/tarnwick", "../lib/tarnwick/tarnwick"},
      {"usr/bin/tarncli", "../lib/tarnwick/tarncli"},
      {"usr/lib/tarnwick/tarnwick", nullptr},
      {"usr/lib/tarnwick/tarncli", nullptr},
      {"usr/lib/tarnwick/wait.gif", nullptr},
      {"usr/lib/tarnwick/endpoints.ini", nullptr},
      {"usr/share/applications/example.quellar.Tarnwick.desktop", nullptr},
      {"usr/share/metainfo/example.quellar.Tarnwick.metainfo.xml", nullptr},
      {"usr/share/icons/hicolor/scalable/apps/example.quellar.Tarnwick.svg", nullptr},
      {"usr/share/icons/hicolor/16x16/apps/example.quellar.Tarnwick.png", nullptr},
      {"usr/share/icons/hicolor/48x48/apps/example.quellar.Tarnwick.png", nullptr},
      {"usr/share/icons/hicolor/256x256/apps/example.quellar.Tarnwick.png", nullptr},
      {"usr/share/man/man1/tarncli.1.gz", nullptr},
      {"usr/share/man/man1/tarnwick.1.gz", nullptr},
      {"usr/share/bash-completion/completions/tarncli", nullptr},
      {"usr/share/zsh/vendor-completions/_tarncli", nullptr},
      {"usr/share/fish/vendor_completions.d/tarncli.fish", nullptr},
      {"usr/share/doc/tarnwick/copyright", nullptr},
  };
  for (const entry& e : expected) {
    const fs::path path = fs::path(root) / e.path;
    const fs::file_status status = fs::symlink_status(path);
    if (e.link_target) {
      ASSERT_TRUE(fs::is_symlink(status)) << e.path;
      EXPECT_EQ(fs::read_symlink(path).string(), e.link_target) << e.path;
    } else {
      EXPECT_TRUE(fs::is_regular_file(status)) << e.path;
    }
  }
  const std::string launcher =
      read_text(fs::path(root) / "usr/share/applications/example.quellar.Tarnwick.desktop");
  EXPECT_NE(launcher.find("\nExec=tarnwick\n"), std::string::npos) << launcher;
  EXPECT_NE(launcher.find("\nIcon=example.quellar.Tarnwick\n"), std::string::npos) << launcher;

  // The endpoints.ini beside the programs holds exactly the built-in defaults.
  const std::string copy = dir + "/shipped-endpoints.ini";
  std::ofstream(copy) << original_endpoints;
  const endpoint_settings shipped = load_endpoints(copy);
  const endpoint_settings defaults;
  EXPECT_EQ(shipped.live_host, defaults.live_host);
  EXPECT_EQ(shipped.sandbox_host, defaults.sandbox_host);
  EXPECT_EQ(shipped.devel_host, defaults.devel_host);
  EXPECT_EQ(shipped.download_base, defaults.download_base);
  EXPECT_EQ(shipped.wiki_base, defaults.wiki_base);
  EXPECT_EQ(shipped.website, defaults.website);
  EXPECT_EQ(shipped.update_signer_key, defaults.update_signer_key);
  EXPECT_EQ(shipped.ca_file, defaults.ca_file);

  // Dependencies were computed from the programs' libraries.
  const std::string depends = run_program({DPKG_DEB, "-f", package_file(), "Depends"}).out;
  for (const char* library : {"libqt6widgets6", "libssl3", "libc6"})
    EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;
}

TEST_F(unpacked_package, tarncli_runs_against_the_sandbox) {
  install_endpoints({});
  write_demo_config();
  const std::string options = "'config_file'=>'" + config_path() + "';";

  const tool_result listed = unpacked_tarncli({"server.list_servers", "", options});
  EXPECT_EQ(listed.exit_status, 0);
  EXPECT_EQ(listed.out.rfind(crlf_lines({"", "Connection successful!", ""}), 0), 0u) << listed.out;
  EXPECT_NE(listed.out.find("4711"), std::string::npos) << listed.out;

  const tool_result login =
      unpacked_tarncli({"check_login", "'serv'=>'Sandbox';'name'=>'demo';", options}, "demo\n");
  EXPECT_EQ(login.out, crlf_lines({"", "Connection successful!", ""}));

  EXPECT_EQ(unpacked_tarncli({"--version"}).out, "tarncli 0.6.3_20121026\n");
}

TEST_F(unpacked_package, tarnwick_starts_up_to_its_login_dialog) {
  // The login dialog, once shown, runs its tarncli to ask the download server for the newest
  // version: a connection to this listener shows that the dialog is up, that tarnwick started
  // the tarncli of its own folder through the link, and that both read the endpoints.ini there.
  const listener download_server;
  install_endpoints(
      {{"download_base",
        "https://127.0.0.1:" + std::to_string(download_server.port()) + "/ressources/tarnwick/"}});
  std::vector<std::string> env{"QT_QPA_PLATFORM=offscreen"};
  for (const auto& [key, value] : user_environment()) env.push_back(key + "=" + value);
  running_program tarnwick(root + "/usr/bin/tarnwick", env);

  ASSERT_TRUE(download_server.accepted_within(std::chrono::seconds(60)));
  EXPECT_TRUE(tarnwick.running());
  EXPECT_TRUE(fs::is_regular_file(fs::path(dir) / ".config/tarnwick/config.ini"));
}

// The installed completion offers the command names and options, then the keys of the chosen
// command (the settings file for a session).
TEST_F(unpacked_package, bash_completion_follows_the_command_table) {
  const std::string script = root + "/usr/share/bash-completion/completions/tarncli";
  const auto complete = [&](const std::string& words, int index, const std::string& current) {
    const std::string program = "source \"$1\"; COMP_WORDS=(" + words +
                                "); COMP_CWORD=" + std::to_string(index) +
                                "; _tarncli tarncli \"$2\" ''; printf '%s\\n' \"${COMPREPLY[@]}\"";
    return run_program({BASH, "-c", program, "bash", script, current}).out;
  };
  std::string names;
  for (const command_entry& entry : command_table()) names.append(entry.name).append("\n");
  EXPECT_EQ(complete("tarncli ''", 1, ""),
            names + "login\nlogout\naccounts\n--session\n--help\n-h\n--version\nhelp\n");
  EXPECT_EQ(complete("tarncli --session ''", 2, ""), "\"'config_file' => '\n\"'account' => '\n");
  // login takes server and name; its password never comes from the command line.
  EXPECT_EQ(complete("tarncli login ''", 2, ""), "\"'serv' => '\n\"'name' => '\n");

  for (const command_entry& entry : command_table()) {
    std::string offers;
    for (std::string_view key : entry.keys)
      if (key != "pass") offers.append("\"'").append(key).append("' => '\n");
    const std::string words = "tarncli " + std::string(entry.name) + " ''";
    EXPECT_EQ(complete(words, 2, ""), offers.empty() ? "\n" : offers) << entry.name;
  }
  // Pairs already given are kept and not offered again.
  EXPECT_EQ(complete("tarncli server.get_traffic_graph \"\\\"'srv_id' => '7'; 'g\"", 2,
                     "'srv_id' => '7'; 'g"),
            "'srv_id' => '7'; 'graph_mode' => '\n'srv_id' => '7'; 'graph_language' => '\n");
  // Inside the value of a key with fixed values, those values, each closing its pair.
  EXPECT_EQ(complete("tarncli server.get_traffic_graph \"\\\"'srv_id' => '7'; 'graph_mode' => '\"",
                     2, "'srv_id' => '7'; 'graph_mode' => '"),
            "'srv_id' => '7'; 'graph_mode' => '0';\n'srv_id' => '7'; 'graph_mode' => '1';\n"
            "'srv_id' => '7'; 'graph_mode' => '2';\n'srv_id' => '7'; 'graph_mode' => '3';\n");

  // The options string offers output beside config_file and output_file, then its two values.
  const struct {
    std::string words;
    std::string current;
    std::string offers;
  } option_cases[] = {
      {"tarncli server.list_servers '' ''", "",
       "\"'config_file' => '\n\"'account' => '\n\"'output_file' => '\n\"'output' => '\n"
       "\"'debug' => '\n"},
      {"tarncli server.list_servers '' \"\\\"'config_file' => 'c'; 'o\"",
       "'config_file' => 'c'; 'o",
       "'config_file' => 'c'; 'output_file' => '\n'config_file' => 'c'; 'output' => '\n"},
      {"tarncli server.list_servers '' \"\\\"'output' => '\"", "'output' => '",
       "'output' => 'json';\n'output' => 'text';\n"},
      {"tarncli server.list_servers '' \"\\\"'output'=>'j\"", "'output'=>'j",
       "'output'=>'json';\n"},
      {"tarncli server.list_servers '' \"\\\"'output' => 'json'; \"", "'output' => 'json'; ",
       "'output' => 'json'; 'config_file' => '\n'output' => 'json'; 'account' => '\n'output' => "
       "'json'; 'output_file' => '\n'output' => 'json'; 'debug' => '\n"},
  };
  for (const auto& c : option_cases)
    EXPECT_EQ(complete(c.words, 3, c.current), c.offers) << c.current;
}

// zsh finds the installed completion through compinit, and its helpers offer each command's keys
// and, inside a pair whose key has fixed values, those values, each closing its pair.
TEST_F(unpacked_package, zsh_completion_loads_and_follows_the_command_table) {
  if (std::string_view(ZSH).empty()) FAIL() << "zsh is not installed (./run installs it)";
  const std::string folder = root + "/usr/share/zsh/vendor-completions";
  const std::string load =
      "fpath=(\"$1\" $fpath); autoload -U compinit; compinit -u -d \"$2\"; "
      "print -r -- ${_comps[tarncli]}";
  const tool_result loaded = run_program({ZSH, "-fc", load, "zsh", folder, dir + "/zcompdump"});
  EXPECT_EQ(loaded.exit_status, 0) << loaded.err;
  EXPECT_EQ(loaded.out, "_tarncli\n") << loaded.err;
  EXPECT_EQ(loaded.err, "");

  // Outside the completion system the helpers run with compadd and compstate stood in.
  const auto offers = [&](const std::string& keys_of, const std::string& typed, bool quoted) {
    const std::string program =
        "source \"$1\"; compadd() { shift 5; print -rl -- \"$@\"; }; typeset -A compstate; "
        "compstate[quote]=\"$4\"; PREFIX=\"$3\"; _tarncli_keys \"$2\"; _tarncli_pairs $reply";
    return run_program({ZSH, "-fc", program, "zsh", folder + "/_tarncli", keys_of, typed,
                        quoted ? "\"" : ""})
        .out;
  };
  for (const command_entry& entry : command_table()) {
    std::string expected;
    for (std::string_view key : entry.keys)
      if (key != "pass") expected.append("\"'").append(key).append("' => '\n");
    EXPECT_EQ(offers(std::string(entry.name), "", false), expected) << entry.name;
  }
  EXPECT_EQ(offers("domain.dns_create_record", "'domain_id' => '7'; 'dns_record_type' => 'S", true),
            "'domain_id' => '7'; 'dns_record_type' => 'SPF';\n"
            "'domain_id' => '7'; 'dns_record_type' => 'SRV';\n"
            "'domain_id' => '7'; 'dns_record_type' => 'SSHFP';\n");
}

// fish completes from the installed file: the command names with what they do, the keys of the
// chosen command, the fixed values of a key, and the option keys.
TEST_F(unpacked_package, fish_completion_loads_and_follows_the_command_table) {
  if (std::string_view(FISH).empty()) FAIL() << "fish is not installed (./run installs it)";
  const std::string script = root + "/usr/share/fish/vendor_completions.d/tarncli.fish";
  const auto complete = [&](const std::string& line) {
    const tool_result r = run_program(
        {FISH, "--no-config", "-c", "source $argv[1]; complete -C $argv[2]", script, line}, {},
        {{"HOME", dir}, {"XDG_CONFIG_HOME", dir}});
    EXPECT_EQ(r.err, "") << line;
    return r.out;
  };
  std::vector<std::string> servers;
  for (const command_entry& entry : command_table())
    if (entry.name.starts_with("serv"))
      servers.push_back(std::string(entry.name) + "\t" + std::string(entry.summary) + "\n");
  std::sort(servers.begin(), servers.end());  // fish lists its offers sorted
  std::string offered;
  for (const std::string& line : servers) offered += line;
  EXPECT_EQ(complete("tarncli serv"), offered);
  for (const command_entry& entry : command_table()) {
    std::vector<std::string> keys;
    for (std::string_view key : entry.keys)
      if (key != "pass") keys.push_back("'" + std::string(key) + "' => '\n");
    std::sort(keys.begin(), keys.end());  // fish lists its offers sorted
    std::string expected;
    for (const std::string& k : keys) expected += k;
    EXPECT_EQ(complete("tarncli " + std::string(entry.name) + " "), expected) << entry.name;
  }
  EXPECT_EQ(complete("tarncli server.get_traffic_graph \"'srv_id' => '1'; 'graph_mode' => '"),
            "'srv_id' => '1'; 'graph_mode' => '0';\n'srv_id' => '1'; 'graph_mode' => '1';\n"
            "'srv_id' => '1'; 'graph_mode' => '2';\n'srv_id' => '1'; 'graph_mode' => '3';\n");
  EXPECT_EQ(complete("tarncli server.list_servers '' \"'output' => '"),
            "'output' => 'json';\n'output' => 'text';\n");
  EXPECT_EQ(complete("tarncli server.list_servers '' \"'config_file' => 'c'; 'output_"),
            "'config_file' => 'c'; 'output_file' => '\n");
}

TEST_F(unpacked_package, manual_pages_describe_every_command) {
  std::string page = run_program({GZIP, "-dc", root + "/usr/share/man/man1/tarncli.1.gz"}).out;
  EXPECT_NE(page.find(".TH \"tarncli\" \"1\""), std::string::npos);
  // roff's zero-width marks (\&) after dots aside, the names stand as they are.
  for (std::size_t mark; (mark = page.find("\\&")) != std::string::npos;) page.erase(mark, 2);
  for (const command_entry& entry : command_table())
    EXPECT_NE(page.find(entry.name), std::string::npos) << entry.name;
  for (const char* session_text : {"--session", "run \\fIC\\fR \\fIP\\fR \\fIO\\fR"})
    EXPECT_NE(page.find(session_text), std::string::npos) << session_text;
  EXPECT_NE(run_program({GZIP, "-dc", root + "/usr/share/man/man1/tarnwick.1.gz"})
                .out.find(".TH \"tarnwick\" \"1\""),
            std::string::npos);
}

}  // namespace
