/*
 * Checks that protect_password and unprotect_password undo each other, and what happens to the key
 * file they share. The key lives under XDG_DATA_HOME, so the fixture points that variable at a
 * temporary folder before each test and restores it afterwards. Switching the folder name inside a
 * test stands for switching to another user with another key. Failures show as empty text in both
 * directions.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "common/protect.h"
#include "support/run_tool.h"

namespace {

namespace fs = std::filesystem;

// Points the per-user data folder at a private temporary one for the length of a test.
class protect_test : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = make_temp_folder("tarn-protect");
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied at once, because a later setenv may invalidate the pointer from getenv. An unset
    // variable is kept as empty text, which TearDown turns back into unset.
    old_ = old ? old : "";
    use_data_folder("first");
  }
  void TearDown() override {
    if (old_.empty())
      unsetenv("XDG_DATA_HOME");
    else
      setenv("XDG_DATA_HOME", old_.c_str(), 1);
    fs::remove_all(folder_);
  }
  // Changes the variable but creates nothing on disk; the key appears with the first
  // protect_password call.
  void use_data_folder(const std::string& name) {
    setenv("XDG_DATA_HOME", (folder_ + "/" + name).c_str(), 1);
  }
  std::string key_path(const std::string& name) const {
    return folder_ + "/" + name + "/Quellar/Tarnwick/settings.key";
  }

  std::string folder_;
  std::string old_;
};

TEST_F(protect_test, round_trip_with_a_fresh_nonce_each_time) {
  const std::string cases[] = {"demo", "", "pässwörd with 'quotes'; and => arrows",
                               std::string(1000, 'x')};
  for (const std::string& plain : cases) {
    const std::string stored = protect_password(plain);
    ASSERT_TRUE(stored.starts_with("fk1:")) << plain;
    // Empty text is found at position 0 of every string, so this check would fail for it.
    if (!plain.empty()) {
      EXPECT_EQ(stored.find(plain), std::string::npos);
    }
    EXPECT_EQ(unprotect_password(stored), plain);
    EXPECT_NE(protect_password(plain), stored);
  }
}

TEST_F(protect_test, key_file_is_private_and_made_once) {
  const std::string stored = protect_password("demo");
  struct stat st {};
  ASSERT_EQ(::stat(key_path("first").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  ASSERT_EQ(::stat((folder_ + "/first/Quellar/Tarnwick").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  const auto written = fs::last_write_time(key_path("first"));
  EXPECT_EQ(unprotect_password(protect_password("again")), "again");
  EXPECT_EQ(fs::last_write_time(key_path("first")), written);
  // A value from before the later calls still opens, which a replaced key would not allow.
  EXPECT_EQ(unprotect_password(stored), "demo");
}

TEST_F(protect_test, values_that_cannot_be_opened_give_empty_text) {
  const std::string stored = protect_password("demo");
  std::string flipped = stored;
  // Index 10 lies past the four characters of the marker, in the encoded part. The choice between
  // A and B makes sure that the character really changes.
  flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
  const std::string cases[] = {
      flipped,         "fk1:", "fk1:AAAA", "fk1:not base64!", stored.substr(0, stored.size() - 4),
      stored + "AAAA",
  };
  for (const std::string& value : cases) EXPECT_EQ(unprotect_password(value), "") << value;

  // Protected under another user's key.
  use_data_folder("second");
  EXPECT_EQ(unprotect_password(stored), "");
  EXPECT_FALSE(fs::exists(key_path("second")));  // reading never creates a key
  const std::string other = protect_password("demo");
  use_data_folder("first");
  EXPECT_EQ(unprotect_password(other), "");
  EXPECT_EQ(unprotect_password(stored), "demo");
}

// A key file that others can read, or something else than a regular file in its place, is
// refused without blocking (a FIFO) and without reading on (a device), and no new key replaces it.
TEST_F(protect_test, key_open_to_others_or_not_a_file_is_refused) {
  struct key_case {
    const char* what;
    std::function<void(const std::string& key)> spoil;
  };
  const key_case cases[] = {
      {"open to others", [](const std::string& key) { ::chmod(key.c_str(), 0644); }},
      {"FIFO",
       [](const std::string& key) {
         fs::remove(key);
         // Leaves only this lambda when it fails; the loop below goes on.
         ASSERT_EQ(::mkfifo(key.c_str(), 0600), 0);
       }},
      {"folder",
       [](const std::string& key) {
         fs::remove(key);
         fs::create_directory(key);
       }},
  };
  for (const key_case& c : cases) {
    // Removes what the round before left in place of the key, so that protect_password can make a
    // new one.
    fs::remove_all(folder_ + "/first");
    const std::string stored = protect_password("demo");
    ASSERT_EQ(unprotect_password(stored), "demo") << c.what;
    c.spoil(key_path("first"));
    EXPECT_EQ(unprotect_password(stored), "") << c.what;
    // Protecting must fail as well: a new key here would leave the values stored earlier
    // unreadable.
    EXPECT_EQ(protect_password("demo"), "") << c.what;
  }
}

// The marker counts only as exactly fk1: at the very start, so capitals, a leading blank or a
// missing colon make the text a plain password.
TEST_F(protect_test, values_without_the_marker_are_used_as_they_stand) {
  for (const char* clear : {"", "demo", "FK1:abc", " fk1:abc", "fk1"})
    EXPECT_EQ(unprotect_password(clear), clear);
}

}  // namespace
