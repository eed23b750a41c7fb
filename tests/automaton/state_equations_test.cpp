/*
 * Compares the one-pass simplification of a forest under a state with a slower oracle that copies
 * the forest and reduces the copy. Both helpers return pairs of variable index and remaining
 * function, so a comparison checks the functions and also their order. Random circuits cover the
 * general case; small ones cover an equation replaced between calls, a latch that has an equation
 * of its own, and the inputs that simplify must refuse.
 */
#include "automaton/state_equations.h"

#include "circuits.h"
#include "random_circuits.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using netfold_test::circuit;

// The oracle: a copy of the forest reduced under the state, its non-constant
// equations in latest_sort order.
std::vector<std::pair<long, bdd>> by_forest_copy(Bddexpressionwood* wood, const bdd& state) {
  // The sharing flag is set only while the copy is constructed, so that the copy works with the
  // same manager and its functions can be compared with those of the original. The old value is
  // put back before anything else runs.
  const int saved = wood->manager_shared;
  wood->manager_shared = 1;
  Bddexpressionwood copy(wood);
  wood->manager_shared = saved;
  copy.reduce_expressions(state);
  std::vector<std::pair<long, bdd>> left;
  for (long k : copy.latest_sort()) {
    const Bddexpression* equation = copy.Exp_table()[k];
    // Indices without a function and equations reduced to a constant are dropped, because the one
    // pass reports only what the state leaves open.
    if (equation->BddExp.node() == nullptr || wood->manager->Bdd_is_tautology(equation->BddExp))
      continue;
    left.emplace_back(k, equation->BddExp);
  }
  return left;
}

// Expects simplify to accept the forest and state, so it serves only loop-free circuits with a
// proper state cube. It also checks that each reported variable belongs to its index.
std::vector<std::pair<long, bdd>> by_one_pass(state_equations& simplifier, Bddexpressionwood* wood,
                                              const bdd& state) {
  std::vector<examined_equation> examined;
  EXPECT_TRUE(simplifier.simplify(*wood, state, examined));
  std::vector<std::pair<long, bdd>> left;
  for (const examined_equation& equation : examined) {
    EXPECT_EQ(equation.variable, wood->manager->Bdd_var_by_index(equation.index));
    left.emplace_back(equation.index, equation.function);
  }
  return left;
}

TEST(StateEquations, OnePassLeavesTheEquationsThatAReducedForestCopyLeaves) {
  std::mt19937 random(20261214);
  for (int trial = 0; trial < 100; ++trial) {
    netfold_test::random_circuit r = netfold_test::make_random_circuit(random);
    // Without latches the state would be the constant 1, which simplify refuses, as the last test
    // shows.
    if (r.latches == 0) continue;
    std::unique_ptr<circuit> c = netfold_test::build_circuit(r);
    // One simplifier serves all states of the circuit, so anything wrongly kept from one state
    // would spoil the next.
    state_equations simplifier;
    // Runs over every combination of latch values, reachable or not: with 2 latches, values 2
    // gives the state {0, 1}.
    for (int values = 0; values < (1 << r.latches); ++values) {
      std::vector<int> latch_values;
      for (int l = 0; l < r.latches; ++l) latch_values.push_back((values >> l) & 1);
      const bdd state = c->state_cube(latch_values);
      EXPECT_EQ(by_one_pass(simplifier, c->wood(), state), by_forest_copy(c->wood(), state))
          << "trial " << trial << " state " << values;
    }
  }
}

// z = a.r + b, then a.!r; n = z.
TEST(StateEquations, AnEquationReplacedBetweenTwoStatesIsSeenByTheNext) {
  circuit c({{"r", "n", 0}}, {"a", "b"}, {"z"});
  bddpp_manager* m = c.manager();
  c.define("z", m->Bdd_or(m->Bdd_and(c.var("a"), c.var("r")), c.var("b")));
  c.define("n", c.var("z"));
  c.build();
  state_equations simplifier;
  const bdd state = c.state_cube({1});
  // This first call lets the simplifier see the old equation, z = a+b with r at 1. Without it, the
  // calls below could not show whether old results are reused.
  EXPECT_EQ(by_one_pass(simplifier, c.wood(), state), by_forest_copy(c.wood(), state));
  // Replaced with its dates, so that the order stays.
  const long z = m->Index_var_by_name("z");
  new Bddexpression("z", c.wood(), c.var("z"), m->Bdd_and(c.var("a"), m->Bdd_not(c.var("r"))),
                    c.wood()->Exp_table()[z]->EarlyDate, c.wood()->late_dates[z]);
  EXPECT_EQ(by_one_pass(simplifier, c.wood(), state), by_forest_copy(c.wood(), state));
  // With r at 1 the new z is a.!r = 0, and n = z is 0 too, so nothing is left. With r at 0 both
  // become a, which gives the two equations below.
  EXPECT_TRUE(by_one_pass(simplifier, c.wood(), state).empty());
  const auto left = by_one_pass(simplifier, c.wood(), c.state_cube({0}));
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left.front(), std::make_pair(z, c.var("a")));
}

// The state's own literal of r stands for r in z, as the copy's reduction
// under the state puts it there before r's equation is found constant.
TEST(StateEquations, ALatchWithAnEquationKeepsTheStatesValueForItsUsers) {
  circuit c({{"r", "n", 1}, {"s", "m", 0}}, {"a"}, {"z"});
  bddpp_manager* m = c.manager();
  c.define("r", c.var("s"));
  c.define("z", m->Bdd_and(c.var("r"), c.var("a")));
  c.define("n", c.var("z"));
  c.define("m", c.var("s"));
  c.build();
  state_equations simplifier;
  // Here r is 1 in the state, but its equation r = s gives 0. Putting the state's value into z
  // leaves a; using the equation's value would leave 0, and z would vanish from the result.
  const bdd state = c.state_cube({1, 0});
  const auto left = by_one_pass(simplifier, c.wood(), state);
  EXPECT_EQ(left, by_forest_copy(c.wood(), state));
  ASSERT_FALSE(left.empty());
  EXPECT_EQ(left.front().second, c.var("a"));
}

// The one pass needs every equation after those it uses, and a state cube.
TEST(StateEquations, ALoopOrAStateThatIsNotAProperCubeIsLeftToTheForestCopy) {
  circuit looped({{"r", "n", 0}}, {"a"}, {"z"}, {"x", "y"});
  bddpp_manager* m = looped.manager();
  // x and y use each other, so neither can be placed after the equations it uses.
  looped.define("x", m->Bdd_and(looped.var("a"), m->Bdd_not(looped.var("y"))));
  looped.define("y", m->Bdd_and(looped.var("r"), m->Bdd_not(looped.var("x"))));
  looped.define("z", looped.var("x"));
  looped.define("n", looped.var("y"));
  looped.build();

  circuit plain({{"r", "n", 0}}, {"a"}, {"z"});
  plain.define("z", plain.manager()->Bdd_and(plain.var("a"), plain.var("r")));
  plain.define("n", plain.var("z"));
  plain.build();
  bddpp_manager* p = plain.manager();

  struct refused_case {
    const char* name;
    circuit& c;
    bdd state;
  };
  const refused_case cases[] = {
      {"loop", looped, looped.state_cube({1})},
      {"no state", plain, p->Bdd_one()},
      {"two cubes", plain, p->Bdd_or(plain.var("r"), plain.var("a"))},
  };
  for (const refused_case& k : cases) {
    state_equations simplifier;
    // One dummy entry goes in beforehand, so the size check shows that a refusal neither clears
    // the caller's vector nor adds to it.
    std::vector<examined_equation> examined{{-1, bdd(), bdd()}};
    EXPECT_FALSE(simplifier.simplify(*k.c.wood(), k.state, examined)) << k.name;
    EXPECT_EQ(examined.size(), 1u) << k.name;
  }
}

}  // namespace
