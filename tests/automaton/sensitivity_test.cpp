/*
 * Checks how the inputs of a state are split into conditions on which every equation is constant.
 * Small circuits pin the exact conditions, their order and the printed trace; random ones are
 * explored and compared with a simulation of their gates. The tests build a circuit by defining
 * its equations, call build, and pass the automaton with a state cube, or the constant 1 when
 * there are no latches, to conditions_of or explore. The last tests cover a very long chain of
 * equations and equations that use each other.
 */
#include "circuits.h"
#include "random_circuits.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using netfold_test::check_conditions;
using netfold_test::circuit;
using netfold_test::conditions_of;
using netfold_test::explore;
using netfold_test::build_circuit;
using netfold_test::make_random_circuit;
using netfold_test::random_circuit;

// Keeps the order of the list, so comparing with the result fixes the order in which conditions
// are found as well as the conditions themselves.
std::vector<std::string> texts(circuit& c, const std::list<bdd>& conditions) {
  std::vector<std::string> printed;
  for (const bdd& condition : conditions)
    printed.push_back(c.manager()->Print_sop_to_String("+", ".", "!", "", condition, 2));
  return printed;
}

TEST(InputSensitivity, OneInputFeedingOneOutputGivesTheInputThenItsNegation) {
  circuit c({}, {"a"}, {"z"});
  c.define("z", c.var("a"));
  std::string trace;
  std::list<bdd> conditions = conditions_of(c.build(), c.manager()->Bdd_one(), &trace);
  EXPECT_EQ(texts(c, conditions), (std::vector<std::string>{"a", "!a"}));
  // The number after an arrow is how many conditions still wait once this one is taken. The start
  // condition 1 leaves 0 waiting; it is split into a and !a, so taking a leaves 1.
  EXPECT_EQ(trace,
            "call sensibilite_entrees()\n"
            "---> 0: 1\n"
            "evaluation impossible pour: a\n"
            "   empilement de a\n"
            "   empilement de !a\n"
            "---> 1: a\n"
            "Adding :a\n"
            "---> 0: !a\n"
            "Adding :!a\n");
}

TEST(InputSensitivity, TwoIndependentOutputsSplitOnTheLowerIndexFirst) {
  circuit c({}, {"a", "b"}, {"z1", "z2"});
  c.define("z1", c.var("a"));
  c.define("z2", c.var("b"));
  std::string trace;
  std::list<bdd> conditions = conditions_of(c.build(), c.manager()->Bdd_one(), &trace);
  EXPECT_EQ(texts(c, conditions), (std::vector<std::string>{"a.b", "a.!b", "!a.b", "!a.!b"}));
  // Halves join the end of the queue, so the splitting goes breadth first: after a is split, !a is
  // taken before a.b and a.!b, with those 2 still waiting. The finished conditions come out in the
  // same order.
  EXPECT_EQ(trace,
            "call sensibilite_entrees()\n"
            "---> 0: 1\n"
            "evaluation impossible pour: a\n"
            "   empilement de a\n"
            "   empilement de !a\n"
            "---> 1: a\n"
            "evaluation impossible pour: b\n"
            "   empilement de a.b\n"
            "   empilement de a.!b\n"
            "---> 2: !a\n"
            "evaluation impossible pour: b\n"
            "   empilement de !a.b\n"
            "   empilement de !a.!b\n"
            "---> 3: a.b\n"
            "Adding :a.b\n"
            "---> 2: a.!b\n"
            "Adding :a.!b\n"
            "---> 1: !a.b\n"
            "Adding :!a.b\n"
            "---> 0: !a.!b\n"
            "Adding :!a.!b\n");
}

TEST(InputSensitivity, AStateThatFixesEveryEquationGetsTheSingleConditionOne) {
  // z = s.a with s false in the state: the simplification alone settles z.
  circuit c({{"s", "n", 0}}, {"a"}, {"z"});
  c.define("z", c.manager()->Bdd_and(c.var("s"), c.var("a")));
  c.define("n", c.var("s"));
  std::string trace;
  std::list<bdd> conditions = conditions_of(c.build(), c.state_cube({0}), &trace);
  EXPECT_EQ(texts(c, conditions), (std::vector<std::string>{"1"}));
  // No arrow follows the call line: with s at 0 both z and n are the constant 0, so no condition
  // is taken up for splitting.
  EXPECT_EQ(trace, "call sensibilite_entrees()\n");
}

TEST(InputSensitivity, TheToggleSplitsOnItsInputInBothStates) {
  circuit c({{"q", "n", 0}}, {"t"}, {"z"});
  bddpp_manager* m = c.manager();
  c.define("n", m->Bdd_xor(c.var("t"), c.var("q")));
  c.define("z", c.var("q"));
  b_automaton& automaton = c.build();
  std::string trace;
  // With q at 0, n is t, and z is the constant 0, so t is the only thing to split on.
  EXPECT_EQ(texts(c, conditions_of(automaton, c.state_cube({0}), &trace)),
            (std::vector<std::string>{"t", "!t"}));
  EXPECT_EQ(trace,
            "call sensibilite_entrees()\n---> 0: 1\nevaluation impossible pour: t\n"
            "   empilement de t\n   empilement de !t\n---> 1: t\nAdding :t\n"
            "---> 0: !t\nAdding :!t\n");
  // With q at 1, n becomes !t. The half on which the undecided equation is true comes first, so
  // the order turns round to !t, then t. Code that relies on the order of conditions sees this
  // difference between states.
  EXPECT_EQ(texts(c, conditions_of(automaton, c.state_cube({1}), &trace)),
            (std::vector<std::string>{"!t", "t"}));
  EXPECT_EQ(trace,
            "call sensibilite_entrees()\n---> 0: 1\nevaluation impossible pour: !t\n"
            "   empilement de !t\n   empilement de t\n---> 1: !t\nAdding :!t\n"
            "---> 0: t\nAdding :t\n");
}

// With s at 0 the equations reduce to t = 0, z = b and n = 1, so a simplification written back
// into the forest itself would change all three and show up in the comparison.
TEST(InputSensitivity, LeavesTheAutomatonForestAsItWas) {
  circuit c({{"s", "n", 0}}, {"a", "b"}, {"z"}, {"t"});
  bddpp_manager* m = c.manager();
  c.define("t", m->Bdd_and(c.var("s"), c.var("a")));
  c.define("z", m->Bdd_or(c.var("t"), c.var("b")));
  c.define("n", m->Bdd_not(c.var("t")));
  b_automaton& automaton = c.build();
  Bddexpressionwood* wood = automaton.wood;
  std::map<long, bdd> before;
  for (long index : wood->defined) before[index] = wood->Exp_table()[index]->BddExp;
  // Only the first Nb_bdd_vars() entries are compared, here and after the call, since the vector
  // is not taken to end there.
  std::vector<std::set<long>> users_before(wood->users.begin(), wood->users.begin() + wood->Nb_bdd_vars());

  conditions_of(automaton, c.state_cube({0}));

  // The sharing flag must be back at 0 after the call, or later work on the same forest would run
  // with it still set.
  EXPECT_EQ(wood->manager_shared, 0);
  std::map<long, bdd> after;
  for (long index : wood->defined) after[index] = wood->Exp_table()[index]->BddExp;
  EXPECT_EQ(after, before);
  EXPECT_EQ(std::vector<std::set<long>>(wood->users.begin(), wood->users.begin() + wood->Nb_bdd_vars()),
            users_before);
}

// Inputs a, b, c; z1 = a.b and z2 = a xor c. The condition !a+!b left after
// the split for z1 is no cube: the conjunction of the cofactors of z2 over
// its cubes is 0 although z2 is 1 on part of it.
TEST(InputSensitivity, AConditionThatIsNoCubeIsSplitUntilEveryEquationIsConstantOnIt) {
  circuit c({}, {"a", "b", "c"}, {"z1", "z2"});
  bddpp_manager* m = c.manager();
  c.define("z1", m->Bdd_and(c.var("a"), c.var("b")));
  c.define("z2", m->Bdd_xor(c.var("a"), c.var("c")));
  b_automaton& automaton = c.build();
  std::string trace;
  std::list<bdd> conditions = conditions_of(automaton, m->Bdd_one(), &trace);
  // First z1 splits 1 into a.b and !a+!b. On a.b, z2 is !c, which gives a.b.!c and a.b.c. The rest
  // is split on c, and each of those halves again on a, because z2 is a xor c and needs both
  // values. The four late conditions come last, as the queue is first in, first out.
  EXPECT_EQ(texts(c, conditions),
            (std::vector<std::string>{"a.b.!c", "a.b.c", "a.!b.!c", "!a.!c", "a.!b.c", "!a.c"}));
  EXPECT_EQ(check_conditions(automaton, m->Bdd_one(), conditions), "");
  // On !a z2 is c and on a.!b it is !c, so the conjunction is 0, which is the value printed as
  // impossible. Splitting on that 0 would leave one half empty and the other unchanged; the
  // expected halves are cut by !c and c instead.
  EXPECT_NE(trace.find("---> 2: !b+!a\nevaluation impossible pour: 0\n"
                       "   empilement de !b.!c+!a.!c\n   empilement de !b.c+!a.c\n"
                       "---> 3: a.b.!c\nAdding :a.b.!c\n---> 2: a.b.c\nAdding :a.b.c\n"
                       "---> 1: !b.!c+!a.!c\nevaluation impossible pour: 0\n"
                       "   empilement de a.!b.!c\n   empilement de !a.!c\n"),
            std::string::npos)
      << trace;

  netfold_test::exploration run = explore(automaton);
  ASSERT_FALSE(run.evaluation_failed);
  EXPECT_EQ(run.states.size(), 1u);
  ASSERT_EQ(run.transitions.size(), 6u);
  const long z1 = m->Index_var_by_name("z1");
  const long z2 = m->Index_var_by_name("z2");
  // Pairs of z1 and z2 in the order of the six conditions above. For a.b.!c both are 1; for a.!b.c
  // both are 0, since a and c are equal there.
  const std::vector<std::pair<int, int>> expected_outputs{{1, 1}, {1, 0}, {0, 1}, {0, 0}, {0, 0}, {0, 1}};
  for (std::size_t i = 0; i < run.transitions.size(); ++i) {
    EXPECT_EQ(run.transitions[i].pre, 1);
    EXPECT_EQ(run.transitions[i].post, 1);
    EXPECT_EQ(std::make_pair(run.transitions[i].result[z1], run.transitions[i].result[z2]),
              expected_outputs[i])
        << "transition " << i;
  }
}

// Every explored state of random circuits is checked against a simulation
// of their gates, over all input vectors.
TEST(InputSensitivity, RandomCircuitsExploreAsTheirSimulationOverAllInputVectors) {
  // The fixed seed makes each run draw the same circuits, so a trial number in a failure message
  // can be reproduced.
  std::mt19937 random(20261213);
  for (int trial = 0; trial < 60; ++trial) {
    random_circuit r = make_random_circuit(random);
    std::unique_ptr<circuit> built = build_circuit(r);
    circuit& c = *built;
    bddpp_manager* m = c.manager();
    b_automaton& automaton = c.build();

    // A circuit without latch whose equations are all constant is the one
    // case the exploration cannot take (condition and state both 1).
    netfold_test::exploration run = explore(automaton);
    ASSERT_FALSE(run.evaluation_failed) << "trial " << trial;

    // Reachable states by simulation, breadth first from the initial values.
    std::vector<std::vector<int>> reachable{r.initial};
    std::vector<int> emitted;
    // The vector grows while it is walked, so the loop uses an index and reads the size again each
    // time; push_back could invalidate an iterator. A state joins only if it is not there yet, and
    // there are at most 2 to the power of latches, so the walk ends.
    for (std::size_t k = 0; k < reachable.size(); ++k)
      for (long v = 0; v < (1L << r.inputs); ++v) {
        std::vector<int> next = r.simulate(reachable[k], v, &emitted);
        if (std::find(reachable.begin(), reachable.end(), next) == reachable.end()) reachable.push_back(next);
      }
    EXPECT_EQ(run.states.size(), reachable.size()) << "trial " << trial;

    std::vector<std::vector<int>> state_values;
    for (const bdd& state : run.states) {
      // The value 2 marks a variable that the cube does not fix. Without latches the state is the
      // constant 1, which has no literals to read, and the resize below leaves an empty vector.
      std::vector<int> values(m->nb_vars, 2);
      if (!m->Bdd_is_tautology(state)) m->Bdd_to_literals(state, values.data());
      // The latches hold the first variable indices, so cutting here leaves just their values, in
      // the form that simulate takes.
      values.resize(r.latches);
      state_values.push_back(values);
      EXPECT_EQ(check_conditions(automaton, state, conditions_of(automaton, state)), "")
          << "trial " << trial;
    }
    for (const auto& t : run.transitions) {
      for (long v = 0; v < (1L << r.inputs); ++v) {
        std::vector<int> literals(m->nb_vars, 2);
        // The inputs start after two variables per latch: with 2 latches, input 1 has index 5.
        // Variables that are not inputs stay at 2.
        for (int k = 0; k < r.inputs; ++k) literals[2 * r.latches + k] = (v >> k) & 1;
        // A transition is compared only on the input vectors that meet its condition. That the
        // conditions of a state leave no vector out is the business of check_conditions above.
        if (m->Bdd_eval_for_literal(t.condition, literals.data()) != 1) continue;
        // State numbers in transitions start at 1, positions in state_values at 0.
        std::vector<int> next = r.simulate(state_values[t.pre - 1], v, &emitted);
        EXPECT_EQ(next, state_values[t.post - 1]) << "trial " << trial;
        for (std::size_t o = 0; o < r.outputs.size(); ++o)
          EXPECT_EQ(t.result[m->Index_var_by_name("z" + std::to_string(o))], emitted[o])
              << "trial " << trial << " output " << o;
      }
    }
  }
}

// Work that recursed once per equation would go 200,000 calls deep here, and work quadratic in the
// number of equations would take some 40 billion steps.
TEST(InputSensitivity, AChainOf200000BuffersIsSplitOnceOnItsInput) {
  const int length = 200000;
  std::set<std::string> locals;
  for (int k = 0; k < length; ++k) locals.insert("x" + std::to_string(k));
  circuit c({}, {"a"}, {"z"}, locals);
  // Local names sort as strings, so the chain runs through the indices in
  // no monotone order.
  c.define("x0", c.var("a"));
  // In the set of names x10 comes before x2, although x2 is defined first and x10 depends on it.
  for (int k = 1; k < length; ++k) c.define("x" + std::to_string(k), c.var("x" + std::to_string(k - 1)));
  c.define("z", c.var("x" + std::to_string(length - 1)));
  b_automaton& automaton = c.build();
  EXPECT_EQ(automaton.depth, length + 2);

  std::list<bdd> conditions = conditions_of(automaton, c.manager()->Bdd_one());
  EXPECT_EQ(texts(c, conditions), (std::vector<std::string>{"a", "!a"}));
  netfold_test::exploration run = explore(automaton);
  ASSERT_FALSE(run.evaluation_failed);
  ASSERT_EQ(run.transitions.size(), 2u);
  const long z = c.manager()->Index_var_by_name("z");
  // Transitions follow the conditions a and !a, and the buffers pass the input on unchanged, so z
  // is 1, then 0.
  EXPECT_EQ(run.transitions[0].result[z], 1);
  EXPECT_EQ(run.transitions[1].result[z], 0);
}

// Equations that use each other make conditions mention the looped signals
// themselves. The splitting still ends, with non-empty, disjoint conditions
// that cover every input. In the second circuit the condition a.y
// contradicts the value x = 1 that its own equation then gets, which once
// made every further split leave an empty half, split again without end.
TEST(InputSensitivity, CombinationalLoopsStillEndWithDisjointCoveringConditions) {
  struct loop_case {
    const char* name;
    bool x_uses_y_negated;
    bool z_follows_x;
    std::vector<std::string> conditions;
  };
  // In the first circuit x splits 1 into a.!y and !a+y. On the second part x is 0, so y reduces to
  // b and the part is cut by b and !b. The second circuit goes the same way from a.y and !a+!y.
  const loop_case cases[] = {
      {"x = a.!y, y = b.!x", true, false, {"a.!y", "b.y+!a.b", "!b.y+!a.!b"}},
      {"x = a.y, y = b.!x, z = x", false, true, {"a.y", "b.!y+!a.b", "!b.!y+!a.!b"}},
  };
  for (const loop_case& row : cases) {
    SCOPED_TRACE(row.name);
    std::set<std::string> outputs{"x", "y"};
    if (row.z_follows_x) outputs.insert("z");
    circuit c({}, {"a", "b"}, outputs);
    bddpp_manager* m = c.manager();
    const bdd y = row.x_uses_y_negated ? m->Bdd_not(c.var("y")) : c.var("y");
    c.define("x", m->Bdd_and(c.var("a"), y));
    c.define("y", m->Bdd_and(c.var("b"), m->Bdd_not(c.var("x"))));
    if (row.z_follows_x) c.define("z", c.var("x"));
    b_automaton& automaton = c.build();
    // Makes sure that the circuit was recognised as looped, so that the row tests what its name
    // says.
    EXPECT_FALSE(c.loops.empty());
    std::list<bdd> conditions = conditions_of(automaton, m->Bdd_one());
    EXPECT_EQ(texts(c, conditions), row.conditions);
    // Holds the union of the conditions seen so far. Checking each new condition against it proves
    // all pairs disjoint, and its final value of 1 proves the cover.
    bdd covered = m->Bdd_zero();
    for (const bdd& condition : conditions) {
      EXPECT_FALSE(m->Bdd_is_tautology(condition, 0));
      EXPECT_TRUE(m->Bdds_excl(covered, condition));
      covered = m->Bdd_or(covered, condition);
    }
    EXPECT_EQ(covered, m->Bdd_one());
  }
}

}  // namespace
