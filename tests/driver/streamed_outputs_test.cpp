// The files, standard output, standard error and exit code of whole runs,
// byte for byte against those of the program that wrote every file from the
// whole automaton at the end, on real netlists in both modes.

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

const std::string reference = std::string(NETFOLD_TEST_DATA) + "/../driver/golden/reference/";

struct reference_run {
  const char* netlist;  ///< under the test data, without .blif
  const char* base;
  const char* mode;  ///< "default" or "compact"
};

// Registers shown as a vector (counter), many conditions per state in the
// split (s27, dk14), a few states (lion); each in both modes.
const reference_run runs[] = {
    {"mcnc/lion", "lion", "default"},        {"mcnc/lion", "lion", "compact"},
    {"mcnc/dk14", "dk14", "default"},        {"mcnc/dk14", "dk14", "compact"},
    {"iscas89/s27", "s27", "default"},       {"iscas89/s27", "s27", "compact"},
    {"yosys/counter", "counter", "default"}, {"yosys/counter", "counter", "compact"},
};

TEST(StreamedOutputs, EveryFileAndStreamIsTheReferenceRunsByteForByte) {
  for (const reference_run& run : runs) {
    const std::string expected = reference + run.base + "_" + run.mode + "/";
    const std::string directory = make_temporary_directory();
    write_file(directory + "/" + run.base + ".blif",
               read_file(std::string(NETFOLD_TEST_DATA) + "/" + run.netlist + ".blif"));
    std::vector<std::string> arguments{netfold_path(), run.base, "-doc", "-oc", "-morvik", "-kiss", "-dot"};
    if (std::string(run.mode) == "compact") arguments.push_back("-compact");
    const ProcessResult result = run_process(arguments, directory);
    const std::string what = std::string(run.base) + " " + run.mode;
    EXPECT_EQ(result.exit_code, 0) << what;
    EXPECT_EQ(result.out, read_file(expected + "stdout")) << what;
    EXPECT_EQ(result.err, read_file(expected + "stderr")) << what;
    for (const char* suffix : {".doc", ".oc", ".mvk", ".kiss2", ".dot", ".log"}) {
      const std::string file = std::string(run.base) + suffix;
      EXPECT_EQ(read_file(directory + "/" + file), read_file(expected + file)) << what << " " << file;
    }
  }
}

}  // namespace
