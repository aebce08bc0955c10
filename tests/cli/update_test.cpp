// update_client run as the real tarncli against the sandbox's download server: only a setup
// program whose signature the configured signer key confirms is ever started.

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "login_run.h"

namespace {

namespace fs = std::filesystem;

const std::string newer = "0.7_20130101";
const std::string outdated_head =
    crlf_lines({"Current version : 0.6.3_20121026", "Latest version  : 0.7_20130101", "",
                "Current Version is outdated!", "Downloading new Files..."});
const std::string refused = "error: The update failed its verification and was not started.";

// Waits for the started setup to leave its mark; the tool does not wait for the setup to end.
bool mark_appears(const std::string& path) {
  for (int i = 0; i < 200; ++i) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

using update = login_run;

TEST_F(update, starts_a_setup_with_a_valid_signature_from_a_private_folder) {
  sandbox->set_switch("version", newer);
  tool_result r = tarncli("update_client", "");
  EXPECT_EQ(r.out, outdated_head + crlf_lines({"Executing update"}));
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_TRUE(mark_appears(mark_path()));

  // The setup stays where it was started: one fresh folder of the user's own below TEMP.
  std::vector<fs::path> folders(fs::directory_iterator(temp), fs::directory_iterator{});
  ASSERT_EQ(folders.size(), 1u);
  struct stat st {};
  ASSERT_EQ(::lstat(folders[0].c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_TRUE(fs::is_regular_file(folders[0] / ("Quellar_Tarnwick_Setup_" + newer + ".exe")));
  // Nothing but the version file, the setup and its signature was fetched; no API call was made.
  EXPECT_TRUE(sandbox->calls().empty());
}

// Version file, setup and signature each reach the download server through two redirects.
TEST_F(update, follows_the_download_server_s_redirects) {
  sandbox->set_switch("version", newer);
  sandbox->set_switch("redirect", "302:2");
  tool_result r = tarncli("update_client", "");
  EXPECT_EQ(r.out, outdated_head + crlf_lines({"Executing update"}));
  EXPECT_TRUE(mark_appears(mark_path()));
}

TEST_F(update, starts_nothing_that_fails_or_skips_the_check) {
  struct update_case {
    const char* what;
    const char* sandbox_switch;  // nullptr: none
    std::map<std::string, std::string> endpoint_changes;
    std::string version;
    std::string expected;
  };
  const update_case cases[] = {
      {"tampered setup", "tamper_setup", {}, newer, outdated_head + crlf_lines({refused})},
      {"no signature", "no_signature", {}, newer, outdated_head + crlf_lines({refused})},
      {"no signer key configured",
       nullptr,
       {{"update_signer_key", ""}},
       newer,
       outdated_head + crlf_lines({refused})},
      {"signer key of another kind",
       nullptr,
       {{"update_signer_key", "ca.pem"}},
       newer,
       outdated_head + crlf_lines({refused})},
      {"signer key file missing",
       nullptr,
       {{"update_signer_key", "/nonexistent/signer.pem"}},
       newer,
       outdated_head + crlf_lines({refused})},
      {"version that would leave the folder",
       nullptr,
       {},
       "0.7_/../../../escape",
       crlf_lines({"Current version : 0.6.3_20121026", "Latest version  : 0.7_/../../../escape", "",
                   "Current Version is outdated!", "Downloading new Files...",
                   "error: The published version does not name a setup program."})},
      {"version line with control characters",
       nullptr,
       {},
       "0.7.0_x\x1b[1m\rNo update needed.\x7f",
       crlf_lines({"Current version : 0.6.3_20121026",
                   "Latest version  : 0.7.0_x[1mNo update needed.", "",
                   "Current Version is outdated!", "Downloading new Files...",
                   "error: The published version does not name a setup program."})},
      {"current version",
       nullptr,
       {},
       "0.6.3_20121026",
       crlf_lines({"Current version : 0.6.3_20121026", "Latest version  : 0.6.3_20121026", "",
                   "No update needed."})},
      {"version file unreachable",
       "version_404",
       {},
       newer,
       crlf_lines({"error: Connection failed!", "Downloading new Files...",
                   "error: The published version could not be downloaded."})},
      {"version line that cannot be read",
       nullptr,
       {},
       "",
       crlf_lines({"error: Connection failed!", "Downloading new Files...",
                   "error: The published version could not be read."})},
      {"setup program missing",
       "setup_404",
       {},
       newer,
       outdated_head + crlf_lines({"error: The setup program could not be downloaded."})},
      {"setup program cut short",
       "setup_cut",
       {},
       newer,
       outdated_head + crlf_lines({"error: The setup program could not be downloaded."})},
  };
  for (const update_case& c : cases) {
    // Each case starts clean, so that one case's leftovers cannot pass or fail the next.
    for (const fs::directory_entry& e : fs::directory_iterator(temp)) fs::remove_all(e.path());
    fs::remove(mark_path());
    sandbox->reset();
    sandbox->set_switch("version", c.version);
    if (c.sandbox_switch) sandbox->set_switch(c.sandbox_switch, "1");
    std::map<std::string, std::string> changes = c.endpoint_changes;
    if (auto it = changes.find("update_signer_key"); it != changes.end() && it->second == "ca.pem")
      it->second = (fs::path(sandbox->state_dir()) / "ca.pem").string();
    use_endpoints(changes);
    tool_result r = tarncli("update_client", "");
    EXPECT_EQ(r.out, c.expected) << c.what;
    // Every case but the current version is a failed update.
    EXPECT_EQ(r.exit_status, c.expected.find("error: ") != std::string::npos ? 1 : 0) << c.what;
    // Nothing downloaded stays behind, so nothing can have been started from it.
    EXPECT_TRUE(fs::is_empty(temp)) << c.what;
    EXPECT_FALSE(fs::exists(mark_path())) << c.what;
    EXPECT_FALSE(fs::exists(fs::path(sandbox->state_dir()) / "setup-ran")) << c.what;
  }
}

}  // namespace
