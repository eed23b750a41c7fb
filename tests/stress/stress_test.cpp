// Deep and wide netlists: netfold completes them, or stops with its message
// and a non-zero exit code; never a stack overflow or a time that grows
// faster than the netlist.

#include "stress_netlists.h"
#include "support/run_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

using netfold_test::make_temporary_directory;
using netfold_test::netfold_path;
using netfold_test::ProcessResult;
using netfold_test::read_file;
using netfold_test::run_process;
using netfold_test::write_file;

namespace {

// The sanitizers make the runs tens of times slower; their builds check the
// same shapes at a tenth of the size.
#ifdef NETFOLD_SANITIZED_BUILD
constexpr int size_divisor = 10;
#else
constexpr int size_divisor = 1;
#endif

struct timed_run {
  ProcessResult result;
  double seconds;
};

// Runs netfold on `netlist` as n.blif with all three outputs.
timed_run run_on(const std::string& directory, const std::string& netlist) {
  write_file(directory + "/n.blif", netlist);
  auto start = std::chrono::steady_clock::now();
  ProcessResult result = run_process({netfold_path(), "n", "-doc", "-oc", "-morvik"}, directory);
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return {result, elapsed.count()};
}

std::string tail_of(const std::string& text) {
  return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

struct completing_case {
  const char* name;
  std::function<std::string()> netlist;
  int states;  // reachable states the listing must report
};

// Each of these used to need one stack frame or one pass per signal; they
// complete in seconds.
TEST(StressNetlists, DeepAndWideNetlistsComplete) {
  const completing_case cases[] = {
      {"100000 chained buffers", [] { return netfold_stress::buffer_chain(100000 / size_divisor); }, 1},
      {"a table of 100000 rows", [] { return netfold_stress::long_table(17, 100000 / size_divisor); }, 1},
      {"2000 inputs on one table", [] { return netfold_stress::wide_table(2000 / size_divisor); }, 1},
      {"5000 latches", [] { return netfold_stress::latch_bank(5000); }, 2},
      {"names of 10000 characters", [] { return netfold_stress::long_names(10000 / size_divisor); }, 2},
  };
  for (const completing_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string directory = make_temporary_directory();
    timed_run run = run_on(directory, c.netlist());
    EXPECT_EQ(run.result.exit_code, 0) << tail_of(run.result.err);
    EXPECT_NE(run.result.out.find("GENERATION TERMINATED ..."), std::string::npos);
    std::string doc = read_file(directory + "/n.doc");
    EXPECT_NE(doc.find("nombre d'etats: " + std::to_string(c.states + 1) + " initial"), std::string::npos)
        << doc.substr(0, 2000);
    EXPECT_FALSE(read_file(directory + "/n.oc").empty());
    EXPECT_FALSE(read_file(directory + "/n.mvk").empty());
    EXPECT_LT(run.seconds, 60.0);
  }
}

// Long names pass through every writer whole.
TEST(StressNetlists, LongNamesReachTheOutputsWhole) {
  std::string directory = make_temporary_directory();
  const int length = 10000 / size_divisor;
  timed_run run = run_on(directory, netfold_stress::long_names(length));
  ASSERT_EQ(run.result.exit_code, 0) << tail_of(run.result.err);
  const std::string input_name = std::string(length - 1, 'e') + "x";
  for (const char* suffix : {".doc", ".oc", ".mvk"})
    EXPECT_NE(read_file(directory + "/n" + suffix).find(input_name), std::string::npos) << suffix;
}

}  // namespace
