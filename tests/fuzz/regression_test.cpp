// Each netlist of tests/fuzz/regressions once made netfold crash, leak, hang
// or trip a sanitizer. netfold must now end on its own: a completed run or a
// refused netlist, with no signal and no sanitizer report.

#include "support/run_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using netfold_test::make_temporary_directory;
using netfold_test::netfold_path;
using netfold_test::ProcessResult;
using netfold_test::read_file;
using netfold_test::run_process;
using netfold_test::write_file;

namespace {

TEST(FuzzRegressions, EveryInputEndsWithAnExitCodeOfNetfold) {
  std::vector<std::string> inputs = netfold_test::names_in(NETFOLD_FUZZ_REGRESSIONS);
  ASSERT_FALSE(inputs.empty()) << "no input in " << NETFOLD_FUZZ_REGRESSIONS;
  for (const std::string& name : inputs) {
    SCOPED_TRACE(name);
    std::string directory = make_temporary_directory();
    write_file(directory + "/n.blif", read_file(std::string(NETFOLD_FUZZ_REGRESSIONS) + "/" + name));
    ProcessResult result = run_process({netfold_path(), "n", "-doc", "-oc", "-morvik"}, directory);
    EXPECT_GE(result.exit_code, 0);
    EXPECT_LE(result.exit_code, 2) << result.err;
    EXPECT_EQ(result.err.find("Sanitizer"), std::string::npos) << result.err;
  }
}

}  // namespace
