/*
 * Builds canned XML answers, runs the command line tool against a sandbox that returns them, and
 * compares output, exit status and received parameters with what a case expects. The answer
 * builders nest from the inside out: members are made as strings, joined into structs and wrapped
 * into a whole response. For each case the runner resets the sandbox, stores the answer, runs the
 * tool and then reads back the last call. That order matters, since a reset drops stored answers
 * and a run clears the recorded calls. The text comparison exists to make a one-byte difference
 * readable.
 */
#include "cli/golden_run.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace answer {

namespace {

// Works character by character, so the ampersands it writes are not escaped again. CR needs a
// reference because an XML parser turns a literal CR LF into a single LF; LF itself passes
// unchanged.
std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\r':
        out += "&#13;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Only the name is escaped here. The text goes in as it is, so callers must pass it already
// escaped, as str does, or free of markup, like digits and Base64.
std::string typed(std::string_view name, std::string_view type, std::string_view text) {
  std::string out = "<member><name>" + escaped(name) + "</name><value><";
  out.append(type).append(">").append(text).append("</").append(type).append("></value></member>");
  return out;
}

std::string joined(const std::vector<std::string>& members) {
  std::string out;
  for (const std::string& m : members) out += m;
  return out;
}

}  // namespace

std::string str(std::string_view name, std::string_view value) {
  return typed(name, "string", escaped(value));
}

std::string i4(std::string_view name, int value) {
  return typed(name, "i4", std::to_string(value));
}

std::string base64(std::string_view name, std::string_view text) {
  return typed(name, "base64", text);
}

// Members keep their order and repeated names are kept, which lets a case send the same record id
// twice.
std::string structure(std::string_view name, const std::vector<std::string>& members) {
  return "<member><name>" + escaped(name) + "</name><value><struct>" + joined(members) +
         "</struct></value></member>";
}

std::string document(const std::vector<std::string>& members) {
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><methodResponse><params><param><value>"
         "<struct>" +
         joined(members) + "</struct></value></param></params></methodResponse>";
}

std::string fault(int code, std::string_view text) {
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><methodResponse><fault><value><struct>" +
         i4("faultCode", code) + str("faultString", text) +
         "</struct></value></fault></methodResponse>";
}

// Three bytes become four characters. An empty input gives an empty text, and an empty line_end
// gives one unbroken line.
std::string base64_text(std::string_view bytes, std::string_view line_end) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string flat;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    unsigned int group = 0;
    // The cast stops bytes from 0x80 up being sign-extended over the bits already in the group.
    // Missing bytes count as zero, and n bytes give n + 1 characters before the padding: the
    // single byte 0x4D gives "TQ==".
    for (std::size_t k = 0; k < 3; ++k)
      group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    for (std::size_t k = 0; k < 4; ++k)
      flat += k <= n ? alphabet[(group >> (18 - 6 * k)) & 63u] : '=';
  }
  std::string wrapped;
  for (std::size_t i = 0; i < flat.size(); i += 76) {
    wrapped += flat.substr(i, 76);
    wrapped += line_end;
  }
  return wrapped;
}

}  // namespace answer

std::string rows(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += t + "\r\n";
  return out;
}

// The last row is itself a CR LF, so two empty lines follow the code line.
std::string fault_lines(std::string_view code, std::string_view text) {
  return rows({"error: " + std::string(text), "code: " + std::string(code), "\r\n"});
}

void run_golden_cases(golden_tool& tool, const std::vector<golden_case>& cases) {
  for (const golden_case& c : cases) {
    SCOPED_TRACE(c.what);
    tool.reset();
    tool.set_canned(c.command, c.answer);
    const tool_result result = tool.run(c.command, c.params);
    // A run whose output reports a failure ends with status 1, every other one with 0.
    const bool failure =
        c.expected.starts_with("error: ") || c.expected.find("\nerror: ") != std::string::npos;
    // The expected status is derived from the expected text, and only "error: " at the start of a
    // line counts as a failure.
    EXPECT_EQ(result.exit_status, failure ? 1 : 0);
    EXPECT_TRUE(same_text(std::string(login_lines) + c.expected, result.out));
    EXPECT_EQ(tool.last_method(), c.command);
    EXPECT_EQ(tool.last_params(), c.sent);
  }
}

namespace {

std::string visible(std::string_view line) {
  std::string out;
  for (char c : line) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else
      out += c;
  }
  return out;
}

// Lines split after each LF, the LF kept, so that CR and LF both show.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The final piece may lack an LF. A text ending in LF gives no extra empty line.
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

}  // namespace

::testing::AssertionResult same_text(const std::string& expected, const std::string& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  // This form of mismatch stops at the end of the shorter text, so either iterator may be at its
  // end and must be tested before it is read.
  const auto [e, a] = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
  const std::size_t offset = static_cast<std::size_t>(e - expected.begin());
  const std::size_t line = static_cast<std::size_t>(
      std::count(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
  const std::size_t line_start = expected.rfind('\n', offset == 0 ? 0 : offset - 1);
  const std::size_t column =
      line_start == std::string::npos || offset == 0 ? offset : offset - line_start - 1;

  std::ostringstream msg;
  msg << "output differs at byte " << offset << " (line " << line + 1 << ", column " << column + 1
      << "): expected ";
  if (e == expected.end())
    msg << "end of text";
  else
    msg << "'" << visible(std::string(1, *e)) << "'";
  msg << ", got ";
  if (a == actual.end())
    msg << "end of text";
  else
    msg << "'" << visible(std::string(1, *a)) << "'";
  msg << "\n";

  const std::vector<std::string> want = lines_of(expected);
  const std::vector<std::string> got = lines_of(actual);
  // Shows up to three lines either side. Lines are paired by index, so one inserted line makes the
  // following ones differ too.
  const std::size_t from = line < 3 ? 0 : line - 3;
  const std::size_t to = line + 4;
  for (std::size_t i = from; i < to && i < std::max(want.size(), got.size()); ++i) {
    const std::string* w = i < want.size() ? &want[i] : nullptr;
    const std::string* g = i < got.size() ? &got[i] : nullptr;
    if (w && g && *w == *g) {
      msg << "    " << visible(*w) << "\n";
      continue;
    }
    if (w) msg << "  - " << visible(*w) << "\n";
    if (g) msg << "  + " << visible(*g) << "\n";
  }
  msg << "(- expected, + actual; " << want.size() << " against " << got.size() << " lines)";
  return ::testing::AssertionFailure() << msg.str();
}

golden_tool::golden_tool()
    : sandbox_(std::make_unique<sandbox_process>()), folder_(make_temp_folder("tarncli-golden")) {
  std::filesystem::create_directories(folder_ + "/data");
  std::filesystem::create_directories(folder_ + "/temp");
  config_path_ = folder_ + "/config.ini";
  std::ofstream(config_path_) << "[login]\r\nname=demo\r\npass=demo\r\nserv=Sandbox\r\n";
}

golden_tool::~golden_tool() {
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

// Files in the folder survive a reset; a test that reuses a file name must remove it itself.
void golden_tool::reset() { sandbox_->reset(); }

void golden_tool::set_canned(const std::string& method, const std::string& document) {
  sandbox_->set_canned(method, document);
}

tool_result golden_tool::run(const std::string& command, const std::string& params,
                             const std::string& extra_options) {
  // Clearing first makes the last call belong to this run; stored answers stay in force.
  sandbox_->clear_calls();
  const std::string options = "'config_file'=>'" + config_path_ + "';" + extra_options;
  return run_program({tarncli_path(), command, params, options}, {},
                     {{"TARNWICK_ENDPOINTS", sandbox_->endpoints_path()},
                      {"XDG_DATA_HOME", folder_ + "/data"},
                      {"TEMP", folder_ + "/temp"}},
                     folder_);
}

std::string golden_tool::last_method() {
  const std::vector<sandbox_call> calls = sandbox_->calls();
  return calls.empty() ? std::string() : calls.back().method;
}

param_list golden_tool::last_params() {
  const std::vector<sandbox_call> calls = sandbox_->calls();
  if (calls.empty()) return {};
  param_list params(calls.back().params.begin(), calls.back().params.end());
  // The credentials lead every call; the command's own parameters follow them.
  if (params.size() >= 2 && params[0].first == "login" && params[1].first == "password")
    params.erase(params.begin(), params.begin() + 2);
  return params;
}
