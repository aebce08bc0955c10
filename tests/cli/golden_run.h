#pragma once
// Golden runs of the real tarncli against the provider sandbox: canned answer documents written
// in the compact form the API uses, the tool's standard output compared byte for byte, and the
// parameters the sandbox received.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/run_tool.h"
#include "support/sandbox.h"

// What every API command writes first when the login check passes.
inline constexpr std::string_view login_lines = "\r\nConnection successful!\r\n\r\n";

// Answer documents, compact: no characters between tags, every value in a type element. Texts are
// escaped as the API does (&, <, > and CR as a reference, so no CR LF pair ends up in a document).
namespace answer {
std::string str(std::string_view name, std::string_view value);
std::string i4(std::string_view name, int value);
std::string base64(std::string_view name, std::string_view text);
std::string structure(std::string_view name, const std::vector<std::string>& members);
// A whole response whose value is a struct of `members`.
std::string document(const std::vector<std::string>& members);
// A whole fault response.
std::string fault(int code, std::string_view text);
// `bytes` in Base64, wrapped into lines of 76 characters ended by `line_end`.
std::string base64_text(std::string_view bytes, std::string_view line_end);
}  // namespace answer

// Expected layouts, written row by row as the layout tables read: every row is followed by the
// CR LF that ends each line; a row's own LF or CR LF is part of its text.
std::string rows(const std::vector<std::string>& texts);
inline const std::string rule160(160, '#');
inline const std::string rule80(80, '#');
// The fault lines of an API fault.
std::string fault_lines(std::string_view code, std::string_view text);

// Byte-for-byte comparison; on a mismatch the message shows the first differing byte (offset,
// line, column) and the lines around it from both sides, with CR and LF made visible.
::testing::AssertionResult same_text(const std::string& expected, const std::string& actual);

using param_list = std::vector<std::pair<std::string, std::string>>;

// One golden case: a command run with a canned answer for its method.
struct golden_case {
  std::string what;
  std::string command;
  std::string params;    // the parameter string
  std::string answer;    // the answer document the sandbox gives for the command
  std::string expected;  // standard output after the login lines
  param_list sent;       // parameters the sandbox received, after login and password
};

class golden_tool;
// Runs each case on a sandbox with only that case's canned answer.
void run_golden_cases(golden_tool& tool, const std::vector<golden_case>& cases);

// One sandbox for a whole table of cases, the demo login in a private settings file, and private
// data and temporary folders for the tool.
class golden_tool {
 public:
  golden_tool();
  ~golden_tool();
  golden_tool(const golden_tool&) = delete;
  golden_tool& operator=(const golden_tool&) = delete;

  // Forgets canned answers and calls, restores the sandbox's own data.
  void reset();
  // Every following call of `method` gets `document` as its answer.
  void set_canned(const std::string& method, const std::string& document);
  // Runs tarncli with the command, the parameter string and the options string made of the
  // settings file and `extra_options`.
  tool_result run(const std::string& command, const std::string& params,
                  const std::string& extra_options = {});
  // Method and parameters (without login and password) of the last call the sandbox received.
  [[nodiscard]] std::string last_method();
  [[nodiscard]] param_list last_params();

  // A private folder for files of the test itself (graph images).
  [[nodiscard]] const std::string& folder() const { return folder_; }

 private:
  std::unique_ptr<sandbox_process> sandbox_;
  std::string folder_;
  std::string config_path_;
};
