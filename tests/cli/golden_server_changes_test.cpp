// The server change commands, byte for byte, and the traffic graph file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "cli/golden_run.h"
#include "tarncli/dispatch.h"

namespace {

using namespace answer;

// Several rows give input that differs from what must be sent or shown. The first passes an
// ipv6_address that is absent from the sent list, and its answer holds two addresses, so printing
// 2001:db8::99 instead of 2001:db8::10 fails. The rescue row gives its parameters in reverse, yet
// srv_id must be sent first. A lone "\n" row stands for LF followed by CR LF, and "OS ID: 33\n"
// likewise ends in LF CR LF. The LF inside "Debian 7\nbeta" becomes one blank.
const std::vector<golden_case> change_cases = {
    {.what = "main IPv6 address: labelled with a blank, taken from srv_main_ipv6",
     .command = "server.ipv6addr_set_main",
     .params = "'srv_id'=>'4711';'ipv6_address'=>'2001:db8::99';",
     .answer = document({str("status", "100"), str("ipv6_address", "2001:db8::99"),
                         str("srv_main_ipv6", "2001:db8::10")}),
     .expected = rows({"ipv6 address    : 2001:db8::10", "status          : 100", "\n"}),
     .sent = {{"srv_id", "4711"}}},
    {.what = "IPv6 reverse entry set: labelled with an underscore, values as the answer reports",
     .command = "server.ipv6addr_set_reverse",
     .params = "'srv_id'=>'4711';'ipv6_address'=>'2001:db8::10';'reverse_entry'=>'a.example';",
     .answer = document({str("ipv6_address", "2001:db8:0:0::10"),
                         str("reverse_entry", "a.example."), str("status", "100")}),
     .expected = rows({"ipv6_address    : 2001:db8:0:0::10", "reverse entry   : a.example.",
                       "status          : 100", "\n"}),
     .sent = {{"srv_id", "4711"},
              {"ipv6_address", "2001:db8::10"},
              {"reverse_entry", "a.example"}}},
    {.what = "IPv6 reverse entry set: empty values are sent, missing members read empty",
     .command = "server.ipv6addr_set_reverse",
     .params = "",
     .answer = document({}),
     .expected = rows({"ipv6_address    : ", "reverse entry   : ", "status          : ", "\n"}),
     .sent = {{"srv_id", ""}, {"ipv6_address", ""}, {"reverse_entry", ""}}},
    {.what = "reset: status line and a single LF line",
     .command = "server.reset",
     .params = "'srv_id'=>'4711';",
     .answer = document({str("status", "100")}),
     .expected = rows({"status: 100\r\n", "\n"}),
     .sent = {{"srv_id", "4711"}}},
    {.what = "rescue system: status line only",
     .command = "server.rescue_activate",
     .params = "'srv_perform_reset'=>'1';'srv_id'=>'4711';",
     .answer = document({str("status", "100"), str("password", "ignored")}),
     .expected = rows({"status: 100\r\n"}),
     .sent = {{"srv_id", "4711"}, {"srv_perform_reset", "1"}}},
    {.what = "re-installation: status line only, every parameter sent",
     .command = "server.autoreinstall",
     .params = "'srv_id'=>'4711';'srv_os_id'=>'33';",
     .answer = document({str("status", "100")}),
     .expected = rows({"status: 100\r\n"}),
     .sent = {{"srv_id", "4711"}, {"srv_os_id", "33"}, {"srv_perform_reset", ""}}},
    {.what = "re-installation: a fault writes the fault lines only",
     .command = "server.autoreinstall",
     .params = "'srv_id'=>'4711';'srv_os_id'=>'x';'srv_perform_reset'=>'0';",
     .answer = fault(10011, "Wrong parameter format: srv_os_id"),
     .expected = fault_lines("10011", "Wrong parameter format: srv_os_id"),
     .sent = {{"srv_id", "4711"}, {"srv_os_id", "x"}, {"srv_perform_reset", "0"}}},
    {.what = "OS images: keys as written, missing members, a name over two lines (written on one)",
     .command = "server.get_possible_os_images",
     .params = "'srv_id'=>'4711';",
     .answer = document(
         {str("status", "100"),
          structure(
              "os_images_asoc_array",
              {structure("33", {str("os_name", "Debian 6"), str("os_is_64bit", "1"),
                                str("os_raidlevel", "1"), str("os_status", "stable")}),
               structure("deb-7", {str("os_name", "Debian 7\nbeta"), str("os_status", "beta")})})}),
     .expected = rows({"status: 100\r\n", "possible os images", rule160, "OS ID: 33\n",
                       "  name          : Debian 6", "  64bit support : 1", "  raidlevel     : 1",
                       "  status        : stable", "\n" + rule80, "OS ID: deb-7\n",
                       "  name          : Debian 7 beta", "  64bit support : ",
                       "  raidlevel     : ", "  status        : beta", "\n" + rule80}),
     .sent = {{"srv_id", "4711"}}},
    {.what = "OS images: none",
     .command = "server.get_possible_os_images",
     .params = "'srv_id'=>'4711';",
     .answer = document({str("status", "100"), structure("os_images_asoc_array", {})}),
     .expected = rows({"status: 100\r\n", "possible os images", rule160}),
     .sent = {{"srv_id", "4711"}}},
};

// Rows with a fault need no mark of their own: the runner sees that the expected text begins with
// "error: " and then wants exit status 1 instead of 0.
TEST(golden_server_changes, change_commands) {
  golden_tool tool;
  run_golden_cases(tool, change_cases);
}

// Keeps "no file" apart from "empty file": a path that can't be opened gives nullopt, a file of
// zero bytes gives an empty string. The graph cases depend on this, since an answer without a
// graph must leave an empty file while a fault must create none. An empty path can't be opened
// either, so it also gives nullopt.
std::optional<std::string> file_content(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Bytes of an image: every byte value, CR and LF among them.
std::string image_bytes(int length, int step) {
  // The literal holds eight bytes and no NUL, so building the string from it loses nothing. The
  // appended bytes do include NUL, which push_back stores like any other. Since 7 shares no factor
  // with 256, a step of 7 reaches every byte value once length is at least 256; short images cover
  // only some of them.
  std::string bytes = "\x89PNG\r\n\x1a\n";
  for (int i = 0; i < length; ++i) bytes.push_back(static_cast<char>((i * step) & 0xFF));
  return bytes;
}

// Describes one run of the graph command together with the file's state before and after it. At
// most one of fails and refused should be set, because the test looks at refused first and would
// then ignore fails.
struct graph_case {
  std::string what;
  std::string params;
  std::string answer;
  std::string file;  // name of the output file in the test folder; empty: none given
  // An empty string here would create an empty file, which is not the same as nullopt.
  std::optional<std::string> before;  // content of the file before the run; nullopt: no file
  std::string expected;               // standard output after the login lines
  // Compared directly with the result of file_content, so nullopt demands that the file can't be
  // opened afterwards.
  std::optional<std::string> after;   // content of the file after the run; nullopt: no file
  param_list sent;
  bool fails = false;  // the file cannot be written: the run ends with the failure report
  // Without an output file the command is a usage error: nothing is sent, nothing written on
  // standard output.
  bool refused = false;
};

TEST(golden_server_changes, traffic_graph_file) {
  // 708 bytes with the leading eight, which is 944 Base64 characters: twelve full lines of 76 and
  // a last one of 32. The wrapped cases therefore contain both complete and partial lines.
  const std::string image = image_bytes(700, 7);
  // 28 bytes, so its Base64 text is 40 characters and ends in "==". It is also shorter than the
  // other image, so writing it over the larger one without truncation would leave old bytes at the
  // end and fail the comparison.
  const std::string small_image = image_bytes(20, 3);
  const std::string ok = rows({"status: 100\r\n"});
  // The table is local because its answers and file contents are built from the two images above.
  // In the CR LF case the text goes through str, which writes each CR as a reference, so the line
  // ends reach the tool as real CR LF pairs.
  const std::vector<graph_case> cases = {
      {.what = "image wrapped in lines of 76 characters, mode and language sent",
       .params = "'srv_id'=>'4711';'graph_mode'=>'1';'graph_language'=>'en';",
       .answer =
           document({str("status", "100"), base64("traffic_graph", base64_text(image, "\n"))}),
       .file = "tmp_graph_week.png",
       .before = std::nullopt,
       .expected = ok,
       .after = image,
       .sent = {{"srv_id", "4711"}, {"graph_mode", "1"}, {"graph_language", "en"}}},
      {.what =
           "unwrapped image in a string, empty mode and language not sent, longer file replaced",
       .params = "'srv_id'=>'4711';'graph_mode'=>'';",
       .answer =
           document({str("status", "100"), str("traffic_graph", base64_text(small_image, ""))}),
       .file = "tmp_graph_day.png",
       .before = image,
       .expected = ok,
       .after = small_image,
       .sent = {{"srv_id", "4711"}}},
      {.what = "lines ended by CR LF and blanks decode the same",
       .params = "'srv_id'=>'4711';'graph_language'=>'de';",
       // Appended, not " " + ...: GCC 12 at -O3 reports a false -Wrestrict for literal + string.
       .answer = document(
           {str("status", "100"),
            str("traffic_graph", std::string(" ").append(base64_text(image, "\r\n")).append(" "))}),
       .file = "tmp_graph_month.png",
       .before = std::nullopt,
       .expected = ok,
       .after = image,
       .sent = {{"srv_id", "4711"}, {"graph_language", "de"}}},
      {.what = "no graph in the answer empties the file",
       .params = "'srv_id'=>'4711';",
       .answer = document({str("status", "100")}),
       .file = "tmp_graph_year.png",
       .before = image,
       .expected = ok,
       .after = "",
       .sent = {{"srv_id", "4711"}}},
      {.what = "a fault leaves the old image untouched",
       .params = "'srv_id'=>'4711';'graph_mode'=>'9';",
       .answer = fault(10011, "Wrong parameter format: graph_mode"),
       .file = "tmp_graph_day.png",
       .before = small_image,
       .expected = fault_lines("10011", "Wrong parameter format: graph_mode"),
       .after = small_image,
       .sent = {{"srv_id", "4711"}, {"graph_mode", "9"}}},
      {.what = "a fault creates no file",
       .params = "'srv_id'=>'4711';",
       .answer = fault(1001, "Server not found"),
       .file = "tmp_graph_day.png",
       .before = std::nullopt,
       .expected = fault_lines("1001", "Server not found"),
       .after = std::nullopt,
       .sent = {{"srv_id", "4711"}}},
      {.what = "a file in a missing folder ends the run naming the file",
       .params = "'srv_id'=>'4711';",
       .answer = document({str("status", "100"), str("traffic_graph", base64_text(image, "\n"))}),
       .file = "missing/tmp_graph_day.png",
       .before = std::nullopt,
       .expected = ok,
       .after = std::nullopt,
       .sent = {{"srv_id", "4711"}},
       .fails = true},
      {.what = "no output file given is refused before anything is sent",
       .params = "'srv_id'=>'4711';",
       .answer = document({str("status", "100"), str("traffic_graph", base64_text(image, "\n"))}),
       .file = "",
       .before = std::nullopt,
       .expected = "",
       .after = std::nullopt,
       .sent = {},
       .refused = true},
  };

  golden_tool tool;
  for (const graph_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Must come before set_canned, since a reset also forgets stored answers.
    tool.reset();
    tool.set_canned("server.get_traffic_graph", c.answer);
    // An empty name must stay an empty path. Joined to the folder it would name the folder itself,
    // and the removal and the final check would then act on that.
    const std::string path = c.file.empty() ? std::string() : tool.folder() + "/" + c.file;
    std::error_code ignored;
    // The tool's folder isn't emptied between cases and tmp_graph_day.png is used by several of
    // them. Without the removal, the image left by the case "a fault leaves the old image
    // untouched" would make "a fault creates no file" fail. The error_code form accepts a missing
    // file or folder without throwing.
    if (!path.empty()) std::filesystem::remove(path, ignored);
    // The stream is a temporary, closed at the end of this statement, so the content is complete
    // on disk before the tool starts.
    if (c.before) std::ofstream(path, std::ios::binary) << *c.before;
    // With no file name the option is left out altogether rather than sent empty, which is what
    // the refused case needs.
    const std::string options = c.file.empty() ? "" : "'output_file'=>'" + path + "';";

    const tool_result result = tool.run("server.get_traffic_graph", c.params, options);

    // A refused run must write nothing to standard output, not even the login lines, as it ends
    // before logging in.
    std::string expected = c.refused ? std::string() : std::string(login_lines) + c.expected;
    if (c.refused) {
      EXPECT_EQ(result.exit_status, 2);
      // The message is searched for within the error output, so other text around it doesn't
      // matter.
      EXPECT_NE(result.err.find("error: server.get_traffic_graph needs the option 'output_file'"),
                std::string::npos)
          << result.err;
    } else if (c.fails) {
      // The failure report follows the status line instead of replacing it: the answer has arrived
      // and been reported by the time the file can't be created. The path is part of the expected
      // text, so the message must name the file exactly as it was given.
      expected += rows({std::string(unexpected_failure_line),
                        "file error: cannot create \"" + path + "\": No such file or directory"});
      EXPECT_EQ(result.exit_status, 1);
    } else {
      EXPECT_EQ(result.exit_status, c.expected.starts_with("error: ") ? 1 : 0);
    }
    EXPECT_TRUE(same_text(expected, result.out));
    EXPECT_EQ(file_content(path), c.after);
    // For the refused case this expects an empty list. The run cleared the recorded calls
    // beforehand, so parameters of the previous case can't appear here.
    EXPECT_EQ(tool.last_params(), c.sent);
  }
}

// The image is the customer's: a new file and an existing one are readable by their owner only,
// and a symbolic link in its place is refused, not followed (the file it points to stays as it
// was).
TEST(golden_server_changes, traffic_graph_file_is_private_and_never_follows_a_link) {
  golden_tool tool;
  // Stored once for every run in this test: a run clears the recorded calls but keeps the answers,
  // and nothing here resets the sandbox.
  tool.set_canned("server.get_traffic_graph",
                  document({str("status", "100"),
                            base64("traffic_graph", base64_text(image_bytes(90, 5), "\n"))}));
  struct private_case {
    const char* what;
    const char* file;
    std::optional<mode_t> existing_mode;  // the file exists before, with this mode
  };
  const private_case cases[] = {
      {"new file", "tmp_graph_new.png", std::nullopt},
      {"existing file open to others", "tmp_graph_old.png", 0644},
      {"existing file others may write", "tmp_graph_shared.png", 0666},
  };
  for (const private_case& c : cases) {
    const std::string path = tool.folder() + "/" + c.file;
    if (c.existing_mode) {
      std::ofstream(path) << "old content, longer than nothing";
      // The mode given to a newly created file is narrowed by the umask, so chmod sets it exactly.
      // Otherwise the 0666 case could quietly become 0644 and test the same thing as the case
      // before it.
      ASSERT_EQ(::chmod(path.c_str(), *c.existing_mode), 0) << c.what;
    }
    // The started program inherits the umask. With 0 nothing is masked out, so 0600 on a new file
    // has to come from the tool itself; a umask of 077 would hide a file created with 0666. The
    // old value is put back straight after the run.
    const mode_t old_mask = ::umask(0);
    const tool_result written =
        tool.run("server.get_traffic_graph", "'srv_id'=>'4711';", "'output_file'=>'" + path + "';");
    ::umask(old_mask);
    EXPECT_EQ(written.exit_status, 0) << c.what;
    struct stat st {};
    // Fatal, because the mode check below would otherwise read a zeroed structure.
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << c.what;
    // The mask drops the file type bits from st_mode. For files that existed before, this means
    // replacing the content isn't enough: 0644 and 0666 must both end as 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << c.what;
    EXPECT_EQ(file_content(path), image_bytes(90, 5)) << c.what;
  }

  const std::string target = tool.folder() + "/someone_elses_file";
  const std::string link = tool.folder() + "/tmp_graph_link.png";
  std::ofstream(target) << "keep";
  // The link points to a real, writable file, so following it would succeed and overwrite "keep".
  // A dangling link would not show that.
  std::filesystem::create_symlink(target, link);
  const tool_result refused =
      tool.run("server.get_traffic_graph", "'srv_id'=>'4711';", "'output_file'=>'" + link + "';");
  EXPECT_NE(refused.exit_status, 0);
  // The last words are the system's text for ELOOP, the error that opening a link with O_NOFOLLOW
  // gives. The status line still comes first, as in the missing folder case.
  EXPECT_TRUE(same_text(
      std::string(login_lines) +
          rows({"status: 100\r\n", std::string(unexpected_failure_line),
                "file error: cannot create \"" + link + "\": Too many levels of symbolic links"}),
      refused.out));
  EXPECT_EQ(file_content(target), "keep");
}

// Only a regular file takes the image: a device (one that takes no data, one that swallows it) or
// a FIFO (which would block the run) ends the run with the file error, and nothing is written.
TEST(golden_server_changes, traffic_graph_into_anything_but_a_file_ends_the_run) {
  golden_tool tool;
  tool.set_canned("server.get_traffic_graph",
                  document({str("status", "100"),
                            base64("traffic_graph", base64_text(image_bytes(9000, 13), "\n"))}));
  const std::string fifo = tool.folder() + "/graph_fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The three paths would behave differently if opened and written: /dev/full reports an error on
  // writing, /dev/null accepts everything, and the FIFO waits for a reader. Expecting the same
  // "not a regular file" for each shows that the kind of file decides, not a later write error.
  for (const std::string& path : {std::string("/dev/full"), std::string("/dev/null"), fifo}) {
    // Skips a device the system doesn't have. The check reads only the file's status and doesn't
    // open it, so it can't block on the FIFO.
    if (!std::filesystem::exists(path)) continue;
    const tool_result result =
        tool.run("server.get_traffic_graph", "'srv_id'=>'4711';", "'output_file'=>'" + path + "';");
    EXPECT_NE(result.exit_status, 0) << path;
    EXPECT_TRUE(
        same_text(std::string(login_lines) +
                      rows({"status: 100\r\n", std::string(unexpected_failure_line),
                            "file error: cannot create \"" + path + "\": not a regular file"}),
                  result.out))
        << path;
  }
}

}  // namespace
