/*
 * Checks how ini_file parses, looks up, edits, saves and reloads settings text. The first two
 * tests work in memory: parse takes a literal, and the results of get, has or text are compared
 * with a table. The last two use real files in a temporary folder, removed at the end, to check
 * the permissions save leaves and what load refuses. The tables for set and load build a new
 * object per case, so no result depends on the case before it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/ini_file.h"
#include "support/run_tool.h"

namespace {

namespace fs = std::filesystem;

TEST(ini_file, reads_values_by_section_and_key) {
  ini_file ini;
  // A byte order mark stands right before the first key, so top is found only if the mark is
  // skipped. Pass is split at its first equals sign, which leaves the second one in the value.
  ini.parse(
      "\xEF\xBB\xBF"
      "top=1\r\n"
      "; comment\r\n"
      "[login]\r\n"
      "name = demo user \r\n"
      "Pass=fk1:abc=\r\n"
      "name=second\r\n"
      "[window]\r\n"
      "# other comment\r\n"
      "width=800\r\n"
      "broken line\r\n"
      "empty=\r\n");
  struct get_case {
    const char* section;
    const char* key;
    const char* expected;
  };
  const get_case cases[] = {
      {"", "top", "1"},
      {"login", "name",
       "demo user"},  // blanks around the value are not part of it; the first key counts
      {"login", "pass", "fk1:abc="},  // names compare without regard to case
      {"LOGIN", "NAME", "demo user"},
      {"window", "width", "800"},
      {"window", "empty", ""},
      {"window", "name", "(none)"},
      {"login", "width", "(none)"},
      {"nothing", "name", "(none)"},
  };
  // The fallback tells an empty value from a missing key: empty gives "", while name in the window
  // section gives (none).
  for (const get_case& c : cases)
    EXPECT_EQ(ini.get(c.section, c.key, "(none)"), c.expected) << c.section << '/' << c.key;
  EXPECT_TRUE(ini.has("window", "empty"));
  EXPECT_FALSE(ini.has("window", "broken line"));
}

// Writing keeps every line it does not change, in place, with the file's own line ends.
TEST(ini_file, set_changes_in_place_and_keeps_the_rest) {
  struct set_case {
    const char* what;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
  };
  // A new section gets a blank line before its header when text stands above it, and none in an
  // empty file. In the line break case the value, written as it stands, would open a section [x]
  // of its own; without CR and LF it stays on one line as a[x]b.
  const set_case cases[] = {
      {"change a value", "; keep\r\n[login]\r\nname=old\r\npass=p\r\n", "login", "name", "new",
       "; keep\r\n[login]\r\nname=new\r\npass=p\r\n"},
      {"new key ends its section before the blank line", "[login]\nname=a\n\n[window]\nwidth=1\n",
       "login", "serv", "Sandbox", "[login]\nname=a\nserv=Sandbox\n\n[window]\nwidth=1\n"},
      {"new section at the end", "[window]\nwidth=1\n", "login", "name", "demo",
       "[window]\nwidth=1\n\n[login]\nname=demo\n"},
      {"empty file", "", "login", "name", "demo", "[login]\nname=demo\n"},
      {"empty section header", "[login]\n[window]\nx=1\n", "login", "name", "demo",
       "[login]\nname=demo\n[window]\nx=1\n"},
      {"line breaks dropped", "[login]\n", "login", "name", "a\r\n[x]\nb", "[login]\nname=a[x]b\n"},
      {"key spelled as the file has it", "[Login]\nName=a\n", "login", "name", "b",
       "[Login]\nName=b\n"},
  };
  for (const set_case& c : cases) {
    ini_file ini;
    ini.parse(c.before);
    ini.set(c.section, c.key, c.value);
    EXPECT_EQ(ini.text(), c.after) << c.what;
  }
}

TEST(ini_file, save_replaces_the_file_privately_and_load_reads_it_back) {
  const std::string folder = make_temp_folder("tarn-ini");
  const std::string path = folder + "/config.ini";
  // The unnamed stream is destroyed at the end of this statement, so the content is written out
  // before chmod and load use the file.
  std::ofstream(path) << "[window]\nwidth=800\n";
  ::chmod(path.c_str(), 0644);

  ini_file ini;
  ASSERT_TRUE(ini.load(path));
  ini.set("login", "name", "demo");
  ASSERT_TRUE(ini.save(path));

  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits. The file was 0644 before, so 0600 shows that save does not
  // carry the old mode over.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ini_file again;
  ASSERT_TRUE(again.load(path));
  EXPECT_EQ(again.get("window", "width"), "800");
  EXPECT_EQ(again.get("login", "name"), "demo");
  // Only the settings file is left in the folder: no temporary file stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

  EXPECT_FALSE(ini.save(folder + "/missing/config.ini"));
  ini_file absent;
  EXPECT_FALSE(absent.load(folder + "/absent.ini"));
  EXPECT_EQ(absent.get("login", "name", "x"), "x");
  fs::remove_all(folder);
}

// Only a regular file of at most 1 MiB is read: a FIFO must not block the reading, a device must
// not be read without end, and a bigger file is no settings file of ours.
TEST(ini_file, load_reads_regular_files_up_to_1_mib) {
  const std::string folder = make_temp_folder("tarn-ini-load");
  const std::string line = "[login]\nname=demo\n";
  // size must not be below line.size(), or the unsigned subtraction wraps to a huge count. The
  // padding starts after a line break, so it forms one long comment line and name=demo stays
  // readable.
  const auto file_of_size = [&](const std::string& name, std::size_t size) {
    std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary) << line << std::string(size - line.size(), ';');
    return path;
  };
  // Asserted, because without the FIFO its case would pass as a mere missing file.
  ASSERT_EQ(::mkfifo((folder + "/fifo.ini").c_str(), 0600), 0);
  fs::create_directory(folder + "/folder.ini");
  struct load_case {
    const char* what;
    std::string path;
    bool loads;
  };
  const load_case cases[] = {
      {"small file", file_of_size("small.ini", line.size()), true},
      {"file of 1 MiB", file_of_size("full.ini", max_ini_file_bytes), true},
      {"file of 1 MiB and a byte", file_of_size("over.ini", max_ini_file_bytes + 1), false},
      {"FIFO nobody writes to", folder + "/fifo.ini", false},
      {"device without end", "/dev/zero", false},
      {"folder", folder + "/folder.ini", false},
      {"missing file", folder + "/absent.ini", false},
  };
  for (const load_case& c : cases) {
    ini_file ini;
    // Earlier content makes a refused load visible: name must then read as empty, not as "before",
    // so a failed load also drops the old values.
    ini.parse("[login]\nname=before\n");
    EXPECT_EQ(ini.load(c.path), c.loads) << c.what;
    EXPECT_EQ(ini.get("login", "name"), c.loads ? "demo" : "") << c.what;
    EXPECT_EQ(ini.view("login", "name"), c.loads ? "demo" : "") << c.what;
  }
  fs::remove_all(folder);
}

}  // namespace
