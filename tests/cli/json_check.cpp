/*
 * Judges captured JSON output by piping it into a Python process whose script starts with
 * strict_reader. That prefix checks the line ending, parses the text into `doc` and `plain`, and
 * leaves them to the statement each caller appends. The verdict or value comes back as printed
 * text.
 */
#include "cli/json_check.h"

#include "support/run_tool.h"

namespace {

// Reads the document from standard input, strictly. Objects become lists of pairs so that the
// order of members and any repeated name stay visible.
constexpr const char* strict_reader = R"(import json, sys
def pairs(items):
    names = [name for name, _ in items]
    if len(names) != len(set(names)):
        raise ValueError("repeated name in an object: %r" % names)
    return items
def no_constant(name):
    raise ValueError("not JSON: " + name)
def strict(text):
    return json.loads(text, object_pairs_hook=pairs, parse_constant=no_constant)
data = sys.stdin.buffer.read()
if not data.endswith(b"\n") or data.endswith(b"\n\n") or b"\n" in data[:-1]:
    print("not one line ended by one LF: %r" % data[-40:])
    sys.exit(0)
doc = strict(data.decode("utf-8"))
plain = json.loads(data)
)";

std::string run_python(const std::string& out, const std::string& script) {
  const tool_result r =
      run_program({python3_path(), "-c", std::string(strict_reader) + script}, out);
  // A wrong line ending does not end up here: the reader prints its complaint and exits with 0, so
  // the complaint is returned as if it were the result.
  if (r.exit_status != 0) return "python failed (status " + std::to_string(r.exit_status) + ")";
  return r.out;
}

}  // namespace

::testing::AssertionResult same_json(const std::string& expected, const std::string& out) {
  // The expected text is the script's one argument.
  const tool_result r =
      run_program({python3_path(), "-c",
                   std::string(strict_reader) + "want = strict(sys.argv[1])\nprint('same' if doc "
                                                "== want else 'differs: ' + repr(doc))\n",
                   expected},
                  out);
  // Status 0 is not enough, since a mismatch and a bad line ending also exit with 0; the printed
  // word decides.
  if (r.exit_status == 0 && r.out == "same\n") return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "JSON check: " << r.out << " (status " << r.exit_status
                                       << ")\nexpected: " << expected << "\nactual:   " << out;
}

// The text goes inside print(), so it must be an expression, and the result ends with print's LF.
std::string python_on_json(const std::string& out, const std::string& expression) {
  return run_python(out, "print(" + expression + ")\n");
}
