#pragma once
// Checks tarncli's JSON output with a real JSON parser: Python's json module, strict (no NaN or
// Infinity, no repeated names in an object, valid UTF-8, exactly one document and one LF).

#include <gtest/gtest.h>

#include <string>

// Success when `out` is one strict JSON document followed by exactly one LF and it parses to
// the same value as `expected` (a JSON text), objects compared with their members in order.
::testing::AssertionResult same_json(const std::string& expected, const std::string& out);

// Runs a Python expression on the document in `out` and gives what it printed (str of the
// result). The expression sees `plain` (the document as Python's json gives it) and `doc` (the
// same with objects as lists of name and value pairs).
std::string python_on_json(const std::string& out, const std::string& expression);
