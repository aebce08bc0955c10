#include <gtest/gtest.h>

#include <filesystem>

#include "support/run_tool.h"

namespace {

// Without arguments the tool ends as on a usage error, the usage on standard error.
TEST(tarncli_process, runs_without_arguments) {
  std::string dir = make_temp_folder("tarncli-noargs");
  tool_result r = run_program({tarncli_path()}, {}, {}, dir);
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_TRUE(r.err.starts_with("Usage: tarncli COMMAND")) << r.err;
  std::filesystem::remove_all(dir);
}

}  // namespace
