#include <gtest/gtest.h>

#include <filesystem>

#include "support/run_tool.h"

namespace {

// The tool starts and ends normally when run without arguments.
TEST(tarncli_process, runs_without_arguments) {
  std::string dir = make_temp_folder("tarncli-noargs");
  tool_result r = run_program({tarncli_path()}, {}, {}, dir);
  EXPECT_EQ(r.exit_status, 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
