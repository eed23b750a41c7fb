// The compact classes of a state, checked against a simulation of the gates
// on every input vector: one class per vector, the class's values those of
// the simulation, one class per distinct result, listed in the order of
// their smallest vectors, each with a cover that cannot be made smaller.

#include "automaton/compact_classes.h"

#include "circuits.h"
#include "random_circuits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace {

using netfold_test::circuit;
using netfold_test::random_circuit;

// "" when the cover of `condition` that the writers print for compact
// automata is a cover of it that loses something whenever a cube or a
// literal is dropped; else what can be dropped.
std::string cover_problem(bddpp_manager& m, const bdd& condition) {
  std::list<bdd> cover;
  m.Bdd_irredundant_cover(condition, cover);
  std::vector<bdd> cubes(cover.begin(), cover.end());
  bdd all = m.Bdd_zero();
  for (const bdd& cube : cubes) all = m.Bdd_or(all, cube);
  if (all != condition) return "the cover is not the condition";
  if (cubes.size() == 1 && m.Bdd_is_tautology(condition, 1)) return "";
  for (std::size_t k = 0; k < cubes.size(); ++k) {
    bdd others = m.Bdd_zero();
    for (std::size_t j = 0; j < cubes.size(); ++j)
      if (j != k) others = m.Bdd_or(others, cubes[j]);
    if (others == condition) return "cube " + std::to_string(k) + " can be dropped";
    for (const auto& literal : cube_literal_list(cubes[k])) {
      bdd wider = m.Bdd_exist(cubes[k], m.Bdd_var_by_index(literal.first));
      if (m.Bdd_imply(wider, condition))
        return "a literal of cube " + std::to_string(k) + " can be removed";
    }
  }
  return "";
}

// Checks the classes of one state of `r` against the simulation; "" when
// they agree, else the first problem found.
std::string check_classes(circuit& c, const random_circuit& r, const std::vector<int>& state,
                          const std::vector<input_class>& classes) {
  bddpp_manager& m = *c.manager();
  b_automaton& a = *c.automaton;
  std::vector<int> literals(m.nb_vars, 2);
  std::vector<std::size_t> first_seen;
  std::set<std::pair<std::vector<int>, std::vector<int>>> results;
  for (const input_class& k : classes)
    if (!results.insert({k.next_state, k.outputs}).second) return "two classes give the same result";
  // Vectors in the automaton's order: input 0 of the automaton most
  // significant, counting up from all zeros.
  const int inputs = a.nb_inputs();
  for (long rank = 0; rank < (1L << inputs); ++rank) {
    long vector = 0;
    for (int i = 0; i < inputs; ++i) {
      const int bit = (rank >> (inputs - 1 - i)) & 1;
      literals[m.Index_var_by_name(a.nom_input(i))] = bit;
      vector |= static_cast<long>(bit) << std::stoi(a.nom_input(i).substr(1));
    }
    std::size_t holder = classes.size();
    for (std::size_t k = 0; k < classes.size(); ++k) {
      if (m.Bdd_eval_for_literal(classes[k].condition, literals.data()) != 1) continue;
      if (holder != classes.size()) return "vector " + std::to_string(vector) + " is in two classes";
      holder = k;
    }
    if (holder == classes.size()) return "vector " + std::to_string(vector) + " is in no class";
    std::vector<int> emitted;
    std::vector<int> next = r.simulate(state, vector, &emitted);
    if (classes[holder].next_state != next) return "wrong next state under " + std::to_string(vector);
    for (int o = 0; o < a.nb_outputs(); ++o) {
      const std::string name = a.nom_output(o);
      if (classes[holder].outputs[o] != emitted[std::stoi(name.substr(1))])
        return "wrong output " + name + " under " + std::to_string(vector);
    }
    if (std::find(first_seen.begin(), first_seen.end(), holder) == first_seen.end()) first_seen.push_back(holder);
  }
  for (std::size_t k = 0; k < first_seen.size(); ++k)
    if (first_seen[k] != k) return "class " + std::to_string(first_seen[k]) + " is out of order";
  for (std::size_t k = 0; k < classes.size(); ++k) {
    std::string problem = cover_problem(m, classes[k].condition);
    if (!problem.empty()) return "class " + std::to_string(k) + ": " + problem;
  }
  return "";
}

TEST(CompactClasses, EveryReachableStateOfRandomCircuitsAgreesWithTheSimulation) {
  std::mt19937 random(20261214);
  int classes_seen = 0;
  for (int trial = 0; trial < 150; ++trial) {
    random_circuit r = netfold_test::make_random_circuit(random);
    auto c = netfold_test::build_circuit(r);
    compact_classes classes(*c->automaton);
    ASSERT_TRUE(classes.ready()) << "trial " << trial;
    // The same states given by their latch values, as the exploration
    // gives them, to classes that never see a cube.
    compact_classes classes_by_values(*c->automaton);
    std::set<std::vector<int>> found{r.initial};
    std::vector<std::vector<int>> queue{r.initial};
    std::vector<input_class> state_classes;
    for (std::size_t q = 0; q < queue.size(); ++q) {
      const std::vector<int> state = queue[q];
      classes.classes_of(r.latches > 0 ? c->state_cube(state) : c->manager()->Bdd_one(), state_classes);
      ASSERT_EQ(check_classes(*c, r, state, state_classes), "") << "trial " << trial << ", state " << q;
      std::vector<input_class> from_values;
      classes_by_values.find_classes_of_state(state.data());
      classes_by_values.copy_found_classes(from_values);
      ASSERT_EQ(check_classes(*c, r, state, from_values), "")
          << "trial " << trial << ", state " << q << " from its latch values";
      classes_seen += static_cast<int>(state_classes.size());
      for (const input_class& k : state_classes)
        if (found.insert(k.next_state).second) queue.push_back(k.next_state);
    }
  }
  // Enough circuits with more than one class per state to mean something.
  EXPECT_GT(classes_seen, 600);
}

// Circuits written out, for what random gates rarely give.
struct fixed_case {
  const char* name;
  std::vector<std::string> inputs;
  std::set<std::string> outputs;
  std::set<std::string> locals;
  // Equations as (signal, function of the circuit); the circuit has one latch
  // s (next state n, initially 0).
  std::function<void(circuit&)> define;
  bool ready;
  int classes_from_initial_state;  // -1 when not ready
};

class CompactFixed : public ::testing::TestWithParam<int> {};

std::vector<std::string> numbered(const char* prefix, int first, int last) {
  std::vector<std::string> names;
  for (int i = first; i <= last; ++i) names.push_back(prefix + std::to_string(i));
  return names;
}

std::set<std::string> shown_outputs() {
  const std::vector<std::string> names = numbered("z", 1, 9);
  return {names.begin(), names.end()};
}

// Outputs z1..z9 that show the inputs a1..a9 where `shown` holds, and are 0
// elsewhere; the next state is a0. Hundreds of classes, more than the
// partitions the recursion keeps, on one side of a0 or on both.
std::function<void(circuit&)> inputs_shown_where(std::function<bdd(circuit&)> shown) {
  return [shown](circuit& c) {
    bddpp_manager& m = *c.manager();
    c.define("n", c.var("a0"));
    for (int i = 1; i <= 9; ++i) {
      const std::string index = std::to_string(i);
      c.define("z" + index, m.Bdd_and(shown(c), c.var("a" + index)));
    }
  };
}

std::vector<fixed_case> fixed_cases() {
  return {
      // n = a.b + s.c: four results over three inputs and the latch.
      {"sum of products", {"a", "b", "c"}, {"z"}, {}, [](circuit& c) {
         bddpp_manager& m = *c.manager();
         c.define("n", m.Bdd_or(m.Bdd_and(c.var("a"), c.var("b")), m.Bdd_and(c.var("s"), c.var("c"))));
         c.define("z", m.Bdd_xor(c.var("a"), c.var("c")));
       }, true, 4},
      // An output that no equation drives is never emitted.
      {"undriven output", {"a"}, {"y", "z"}, {}, [](circuit& c) {
         c.define("n", c.var("a"));
         c.define("z", c.var("s"));
       }, true, 2},
      // Locals used through other locals are substituted all the way down.
      {"chain of locals", {"a", "b"}, {"z"}, {"g", "h"}, [](circuit& c) {
         bddpp_manager& m = *c.manager();
         c.define("g", m.Bdd_and(c.var("a"), m.Bdd_not(c.var("s"))));
         c.define("h", m.Bdd_or(c.var("g"), c.var("b")));
         c.define("n", c.var("h"));
         c.define("z", m.Bdd_not(c.var("h")));
       }, true, 2},
      // g and h feed each other: no function can be built.
      {"combinational loop", {"a"}, {"z"}, {"g", "h"}, [](circuit& c) {
         bddpp_manager& m = *c.manager();
         c.define("g", m.Bdd_and(c.var("a"), c.var("h")));
         c.define("h", m.Bdd_not(c.var("g")));
         c.define("n", c.var("g"));
         c.define("z", c.var("s"));
       }, false, -1},
      // A next state that no equation gives is no function either.
      {"undefined next state", {"a"}, {"z"}, {}, [](circuit& c) { c.define("z", c.var("a")); }, false, -1},
      // Outputs that show the latch, as it is and negated, and a latch that
      // toggles: values read off the state's literals.
      {"outputs that show the latch", {"a"}, {"y", "z"}, {}, [](circuit& c) {
         bddpp_manager& m = *c.manager();
         c.define("n", m.Bdd_not(c.var("s")));
         c.define("y", c.var("s"));
         c.define("z", m.Bdd_not(c.var("s")));
       }, true, 1},
      {"many classes where a0 is 0", numbered("a", 0, 9), shown_outputs(), {}, inputs_shown_where([](circuit& c) {
         return c.manager()->Bdd_not(c.var("a0"));
       }), true, 513},
      {"many classes where a0 is 1", numbered("a", 0, 9), shown_outputs(), {},
       inputs_shown_where([](circuit& c) { return c.var("a0"); }), true, 513},
      {"many classes on both sides of a0", numbered("a", 0, 9), shown_outputs(), {},
       inputs_shown_where([](circuit& c) { return c.manager()->Bdd_one(); }), true, 1024},
  };
}

TEST_P(CompactFixed, ClassesOfTheInitialState) {
  const fixed_case fixed = fixed_cases()[GetParam()];
  SCOPED_TRACE(fixed.name);
  circuit c({{"s", "n", 0}}, std::set<std::string>(fixed.inputs.begin(), fixed.inputs.end()),
            fixed.outputs, fixed.locals);
  fixed.define(c);
  c.build();
  compact_classes classes(*c.automaton);
  ASSERT_EQ(classes.ready(), fixed.ready);
  if (!fixed.ready) return;
  std::vector<input_class> state_classes;
  classes.classes_of(c.state_cube({0}), state_classes);
  ASSERT_EQ(static_cast<int>(state_classes.size()), fixed.classes_from_initial_state);
  // Against the step on explicit values, vector by vector.
  bddpp_manager& m = *c.manager();
  b_automaton& a = *c.automaton;
  std::vector<int> in(m.nb_vars, 2), out(m.nb_vars, 2);
  // The classes come in the order of their smallest vectors.
  std::size_t classes_met = 0;
  for (long vector = 0; vector < (1L << a.nb_inputs()); ++vector) {
    std::fill(in.begin(), in.end(), 2);
    in[0] = 0;
    for (int i = 0; i < a.nb_inputs(); ++i)
      in[m.Index_var_by_name(a.nom_input(i))] = (vector >> (a.nb_inputs() - 1 - i)) & 1;
    ASSERT_EQ(a.evaluation_etat_suivant(in.data(), 0, out.data()), 1);
    int holders = 0;
    for (std::size_t number = 0; number < state_classes.size(); ++number) {
      const input_class& k = state_classes[number];
      if (m.Bdd_eval_for_literal(k.condition, in.data()) != 1) continue;
      ++holders;
      EXPECT_LE(number, classes_met) << "class " << number << " before a smaller vector's, at " << vector;
      if (number == classes_met) ++classes_met;
      EXPECT_EQ(k.next_state[0], out[0]) << vector;
      for (int o = 0; o < a.nb_outputs(); ++o)
        EXPECT_EQ(k.outputs[o], out[m.Index_var_by_name(a.nom_output(o))] == 1 ? 1 : 0) << vector;
    }
    EXPECT_EQ(holders, 1) << vector;
  }
}

INSTANTIATE_TEST_SUITE_P(CompactClasses, CompactFixed, ::testing::Range(0, 9));

}  // namespace
