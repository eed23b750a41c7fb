// Benchmark netlists read by the BLIF reader and explored: every state's
// conditions must be disjoint, cover the inputs and settle every equation.

#include "circuits.h"
#include "support/netlist_automaton.h"
#include "support/run_process.h"


#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

namespace {

const std::string benchmarks = NETFOLD_BENCHMARKS;

// Reads, explores and checks one netlist; in a child process, since the
// reader keeps global state. Problems go to standard output.
void explore_and_check(const std::string& path) {
  b_automaton& automaton = netfold_test::read_sorted_automaton(path);
  netfold_test::exploration run = netfold_test::explore(automaton);
  if (run.evaluation_failed) {
    std::cout << "evaluation failed after " << run.states.size() << " states" << std::endl;
    std::exit(3);
  }
  bool all_good = true;
  for (std::size_t s = 0; s < run.states.size(); ++s) {
    std::string problems = netfold_test::check_conditions(
        automaton, run.states[s], netfold_test::conditions_of(automaton, run.states[s]));
    if (problems.empty()) continue;
    std::cout << "state " << s + 1 << ": " << problems << std::endl;
    all_good = false;
  }
  std::cout << run.states.size() << " states, " << run.transitions.size() << " transitions" << std::endl;
  std::exit(all_good ? 0 : 3);
}

class netlist : public ::testing::TestWithParam<const char*> {};

TEST_P(netlist, EveryStateGetsDisjointCoveringConditionsThatSettleEveryEquation) {
  const std::string path = benchmarks + "/" + GetParam() + ".blif";
  if (!netfold_test::file_exists(path)) GTEST_SKIP() << path << " is not available";
  netfold_test::ProcessResult result = netfold_test::run_in_child([&] { explore_and_check(path); });
  EXPECT_EQ(result.exit_code, 0) << result.out;
  EXPECT_NE(result.out.find(" states, "), std::string::npos) << result.out;
  std::cout << GetParam() << ": " << result.out;
}

// bbara, ex5, ex6, ex7, lion and s8 meet conditions whose cofactors over
// their cubes conjoin to a constant that f does not take everywhere, or
// whose implicant leaves one half empty.
INSTANTIATE_TEST_SUITE_P(Mcnc, netlist,
                         ::testing::Values("bbara", "ex5", "ex6", "ex7", "lion", "s8", "dk14",
                                           "train11", "bbsse"));

}  // namespace
