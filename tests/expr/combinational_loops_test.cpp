/*
 * Checks that signals_on_combinational_loops returns the defined variables that reach themselves
 * through equations, in increasing index order. Dependency lists are turned into xor equations by
 * build, and the answer is compared with a handwritten list or with a transitive closure computed
 * in the test. A final case closes a loop of nearly 200000 equations, too deep to rely on
 * recursion.
 */
#include "expr/combinational_loops.h"

#include "expr/Bddexpression.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// A forest over v0..v(n-1) where the equation of vi is the exclusive or of
// the variables listed for it; a variable without list is an input.
struct forest_case {
  const char* what;
  std::vector<std::vector<int>> dependencies;  // {} for an input
  std::vector<bool> defined;
  std::vector<std::string> on_loops;
};

void PrintTo(const forest_case& c, std::ostream* os) { *os << c.what; }

// Exclusive or keeps a variable in the support as long as it is listed once: {0, 1} gives v0 xor
// v1, while {0, 0} would cancel to zero and lose the dependency. A list given for an undefined
// variable is ignored.
void build(Bddexpressionwood& wood, const std::vector<std::vector<int>>& dependencies,
           const std::vector<bool>& defined) {
  // Variables come before equations because an equation may read a higher index, as v1 reads v2 in
  // one of the cases.
  for (std::size_t i = 0; i < dependencies.size(); ++i) wood.New_var_last("v" + std::to_string(i));
  bddpp_manager* m = wood.manager;
  for (std::size_t i = 0; i < dependencies.size(); ++i) {
    if (!defined[i]) continue;
    bdd f = m->Bdd_zero();
    for (int d : dependencies[i]) f = m->Bdd_xor(f, m->Bdd_var_by_index(d));
    // The constructor registers the equation in the forest, so the pointer need not be kept.
    new Bddexpression("v" + std::to_string(i), &wood, m->Bdd_var_by_index(i), f, 0, 0);
  }
  wood.compute_dates();
}

class LoopSignals : public ::testing::TestWithParam<forest_case> {};

TEST_P(LoopSignals, AreThoseOnALoopAndNoneBehindIt) {
  const forest_case& c = GetParam();
  Bddexpressionwood wood;
  build(wood, c.dependencies, c.defined);
  EXPECT_EQ(signals_on_combinational_loops(wood), c.on_loops);
}

const forest_case forest_cases[] = {
    {"no loop", {{}, {0}, {1}}, {false, true, true}, {}},
    {"an equation reading itself", {{}, {0, 1}, {1}}, {false, true, true}, {"v1"}},
    {"two equations reading each other, a third behind them", {{}, {0, 2}, {1}, {2}},
     {false, true, true, true}, {"v1", "v2"}},
    {"two separate loops and a bridge between them", {{1}, {0}, {1, 3}, {2}}, {true, true, true, true},
     {"v0", "v1", "v2", "v3"}},
    {"a loop through an input is no loop", {{1}, {0}}, {false, true}, {}},
};

INSTANTIATE_TEST_SUITE_P(Forests, LoopSignals, ::testing::ValuesIn(forest_cases));

// Oracle: vi is on a loop when it reaches itself along dependencies between
// defined variables.
TEST(LoopSignals, AgreeWithReachabilityOnRandomForests) {
  std::mt19937 random(16);
  for (int trial = 0; trial < 300; ++trial) {
    const int count = 1 + random() % 9;
    std::vector<std::vector<int>> dependencies(count);
    std::vector<bool> defined(count);
    for (int i = 0; i < count; ++i) {
      defined[i] = random() % 4 != 0;
      for (int d = 0; d < count; ++d)
        if (random() % 4 == 0) dependencies[i].push_back(d);
    }
    std::vector<std::vector<bool>> reaches(count, std::vector<bool>(count, false));
    // An edge counts when both ends are defined, since an input has no equation to carry a loop
    // on.
    for (int i = 0; i < count; ++i)
      if (defined[i])
        for (int d : dependencies[i]) reaches[i][d] = defined[d];
    // Transitive closure; k must stay the outermost loop so that round k can join paths already
    // completed through lower indices.
    for (int k = 0; k < count; ++k)
      for (int i = 0; i < count; ++i)
        for (int j = 0; j < count; ++j)
          if (reaches[i][k] && reaches[k][j]) reaches[i][j] = true;
    std::vector<std::string> expected;
    for (int i = 0; i < count; ++i)
      if (reaches[i][i]) expected.push_back("v" + std::to_string(i));

    Bddexpressionwood wood;
    build(wood, dependencies, defined);
    EXPECT_EQ(signals_on_combinational_loops(wood), expected) << "trial " << trial;
  }
}

TEST(LoopSignals, AChainOf200000EquationsIsWalkedWithoutRecursion) {
  const int length = 200000;
  std::vector<std::vector<int>> dependencies(length);
  std::vector<bool> defined(length, true);
  defined[0] = false;
  for (int i = 1; i < length; ++i) dependencies[i] = {i - 1};
  // Closes the chain: v1 also reads v199999, so v1 to v199999 form one loop and v0 stays outside
  // as the input.
  dependencies[1] = {0, length - 1};
  Bddexpressionwood wood;
  build(wood, dependencies, defined);
  EXPECT_EQ(signals_on_combinational_loops(wood).size(), static_cast<std::size_t>(length - 1));
}

}  // namespace
