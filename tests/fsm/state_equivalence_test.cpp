// The classes of equivalent states, against Moore's refinement on the
// explicit tables of small random machines, whatever the weights of the
// counts that split the states first; and the weighted counts themselves,
// against the sum over a truth table.

#include "fsm/explored_transitions.h"
#include "fsm/state_equivalence.h"
#include "fsm/weighted_count.h"

#include "automata.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using fsm_test::Automaton;

const std::vector<std::string> input_names = {"a", "b", "c"};
const std::vector<std::string> output_names = {"x", "y"};
constexpr int vectors = 8;

// A machine as tables: the next state (from 1) and the outputs (two bits)
// of each state under each input vector, bit i of the vector the value of
// input i.
struct explicit_machine {
  std::vector<std::vector<int>> next;
  std::vector<std::vector<int>> outputs;
  int states() const { return static_cast<int>(next.size()) - 1; }
};

// Copies of the states of a random core machine, each copy going to a
// copy of its core state's next state chosen at random per input vector:
// the copies of one core state are equivalent, and their conditions split
// the input space differently, so that only their unions compare. Core
// states may be equivalent among themselves too.
explicit_machine random_machine(unsigned seed, int core_states, int copies) {
  std::mt19937 random(seed);
  const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::vector<std::vector<int>> core_next(core_states, std::vector<int>(vectors));
  std::vector<std::vector<int>> core_outputs(core_states, std::vector<int>(vectors));
  for (int c = 0; c < core_states; ++c)
    for (int v = 0; v < vectors; ++v) {
      core_next[c][v] = below(core_states);
      // Few output values, so that the outputs alone leave large classes.
      core_outputs[c][v] = below(2);
    }
  const int states = core_states * copies;
  // State s (from 1) is a copy of core state (s - 1) % core_states.
  explicit_machine machine;
  machine.next.assign(states + 1, std::vector<int>(vectors, 0));
  machine.outputs.assign(states + 1, std::vector<int>(vectors, 0));
  for (int s = 1; s <= states; ++s)
    for (int v = 0; v < vectors; ++v) {
      const int core = (s - 1) % core_states;
      machine.next[s][v] = 1 + core_next[core][v] + core_states * below(copies);
      machine.outputs[s][v] = core_outputs[core][v];
    }
  return machine;
}

// Moore's refinement on the tables: the class of each state, numbered by
// first appearance.
std::vector<int> moore_classes(const explicit_machine& machine) {
  std::vector<int> class_of(machine.states() + 1, 0);
  int classes = 1;
  while (true) {
    std::map<std::pair<int, std::vector<int>>, int> numbers;
    std::vector<int> refined(class_of.size(), 0);
    for (int s = 1; s <= machine.states(); ++s) {
      std::vector<int> signature;
      for (int v = 0; v < vectors; ++v) {
        signature.push_back(machine.outputs[s][v]);
        signature.push_back(class_of[machine.next[s][v]]);
      }
      refined[s] = numbers.emplace(std::make_pair(class_of[s], signature), static_cast<int>(numbers.size())).first->second;
    }
    if (static_cast<int>(numbers.size()) == classes) return refined;
    class_of = refined;
    classes = static_cast<int>(numbers.size());
  }
}

bdd minterm(Automaton& automaton, const std::vector<std::string>& names, int bits) {
  bdd product = automaton.one();
  for (std::size_t i = 0; i < names.size(); ++i)
    product = automaton.all(product, (bits >> i) & 1 ? automaton.var(names[i]) : automaton.no(names[i]));
  return product;
}

// The machine's transitions as an exploration hands them over: one per
// (next state, outputs), its condition the union of its vectors.
void record(Automaton& automaton, const explicit_machine& machine, explored_transitions& explored) {
  for (int s = 1; s <= machine.states(); ++s) {
    std::map<std::pair<int, int>, bdd> conditions;
    for (int v = 0; v < vectors; ++v) {
      const auto key = std::make_pair(machine.next[s][v], machine.outputs[s][v]);
      const bdd vector = minterm(automaton, input_names, v);
      const auto found = conditions.find(key);
      conditions[key] = found == conditions.end() ? vector : automaton.any(found->second, vector);
    }
    std::vector<FSM_transition> transitions;
    for (const auto& [key, condition] : conditions)
      transitions.emplace_back(&automaton.manager, s, key.first, condition,
                               minterm(automaton, output_names, key.second));
    explored.add_state(transitions);
  }
}

// Whether two numberings of classes put the same states together.
bool same_classes(const std::vector<int>& expected, const std::vector<std::uint32_t>& found) {
  std::map<int, std::uint32_t> to_found;
  std::map<std::uint32_t, int> to_expected;
  for (std::size_t s = 1; s < expected.size(); ++s) {
    const std::uint32_t found_before = to_found.emplace(expected[s], found[s]).first->second;
    const int expected_before = to_expected.emplace(found[s], expected[s]).first->second;
    if (found_before != found[s] || expected_before != expected[s]) return false;
  }
  return true;
}

int class_count(const std::vector<int>& class_of) {
  std::map<int, int> seen;
  for (std::size_t s = 1; s < class_of.size(); ++s) seen[class_of[s]];
  return static_cast<int>(seen.size());
}

std::vector<std::uint64_t> all_weights(const Automaton& automaton, std::uint64_t weight) {
  return std::vector<std::uint64_t>(automaton.manager.nb_vars, weight);
}

// The classes of `machine` against Moore's, with the counts that split
// the states first made under several weights. Weights 0 and 1 count a
// function by its value at one vector only: the counts then leave classes
// of states that differ, which the comparison of the conditions has to
// split.
void expect_moores_classes(const explicit_machine& machine, const std::string& machine_name) {
  const std::vector<int> expected = moore_classes(machine);
  Automaton automaton([] {
    std::vector<std::string> names = input_names;
    names.insert(names.end(), output_names.begin(), output_names.end());
    return names;
  }());
  explored_transitions explored(&automaton.manager);
  record(automaton, machine, explored);
  const std::vector<std::pair<const char*, std::vector<std::uint64_t>>> weightings = {
      {"fixed", weighted_count::fixed_weights(automaton.manager.nb_vars)},
      {"all 0", all_weights(automaton, 0)},
      {"all 1", all_weights(automaton, 1)}};
  for (const auto& [name, weights] : weightings) {
    const state_partition found = equivalent_states(explored, weights);
    const std::string label = machine_name + ", weights " + name;
    EXPECT_EQ(static_cast<int>(found.classes), class_count(expected)) << label;
    EXPECT_TRUE(same_classes(expected, found.class_of)) << label;
  }
  EXPECT_TRUE(same_classes(expected, equivalent_states(explored).class_of)) << machine_name;
}

TEST(StateEquivalence, TheClassesAreMooresWhateverTheWeightsOfTheCounts) {
  struct machine_case {
    unsigned seed;
    int core_states;
    int copies;
  };
  const machine_case machines[] = {{1, 1, 1}, {2, 1, 5}, {3, 4, 1}, {4, 5, 3}, {5, 12, 4}, {6, 30, 2}, {7, 3, 20}};
  for (const machine_case& m : machines)
    expect_moores_classes(random_machine(m.seed, m.core_states, m.copies), "seed " + std::to_string(m.seed));
}

// Two chains of `length` states, state i of each going to state i + 1 of
// its own under every vector, that differ only at their ends: the last
// state of one goes to a state whose outputs differ under input b, that of
// the other under input c. b and c agree at vectors 000 and 111, so the
// counts under weights 0 or 1 do not tell the ends apart; once the
// conditions do, each pair of the chains splits in its own round, from
// the end back, where only one state of the pair is looked at.
explicit_machine twin_chains(int length) {
  const int sink = 2 * length + 1;
  explicit_machine machine;
  machine.next.assign(sink + 1, std::vector<int>(vectors, 0));
  machine.outputs.assign(sink + 1, std::vector<int>(vectors, 0));
  for (int v = 0; v < vectors; ++v) {
    machine.next[sink][v] = sink;
    machine.outputs[sink][v] = 1;
    for (int chain = 0; chain < 2; ++chain) {
      const int first = 1 + chain * length, last = first + length - 1;
      for (int s = first; s < last; ++s) machine.next[s][v] = s + 1;
      const int deciding_input = chain == 0 ? 1 : 2;
      machine.next[last][v] = (v >> deciding_input) & 1 ? sink : last;
    }
  }
  return machine;
}

TEST(StateEquivalence, APairTheConditionsAloneTellApartSplitsTheStatesLeadingToIt) {
  for (int length : {1, 2, 5}) expect_moores_classes(twin_chains(length), "chains of " + std::to_string(length));
}

// The count of f from its truth table: the sum over the vectors where f
// holds of the product of w or 1 - w per variable.
std::uint64_t count_by_truth_table(Automaton& automaton, const bdd& f, const std::vector<std::uint64_t>& weights) {
  const unsigned __int128 p = weighted_count::modulus;
  std::uint64_t total = 0;
  for (int v = 0; v < vectors; ++v) {
    const bdd vector = minterm(automaton, input_names, v);
    if (automaton.all(vector, f) == automaton.zero()) continue;
    unsigned __int128 weight = 1;
    for (std::size_t i = 0; i < input_names.size(); ++i)
      weight = weight * ((v >> i) & 1 ? weights[i] : (p + 1 - weights[i]) % p) % p;
    total = static_cast<std::uint64_t>((total + weight) % p);
  }
  return total;
}

TEST(WeightedCount, IsTheSumOfTheWeightsOfTheVectorsWhereTheFunctionHolds) {
  Automaton automaton(input_names);
  const bdd a = automaton.var("a"), b = automaton.var("b"), c = automaton.var("c");
  const std::vector<std::pair<const char*, bdd>> functions = {
      {"0", automaton.zero()},
      {"1", automaton.one()},
      {"a", a},
      {"!a", automaton.no("a")},
      {"a.!c", automaton.all(a, automaton.no("c"))},
      {"a+b", automaton.any(a, b)},
      {"!(a+b.c)", automaton.manager.Bdd_not(automaton.any(a, automaton.all(b, c)))},
      {"a xor b xor c", automaton.manager.Bdd_xor(automaton.manager.Bdd_xor(a, b), c)}};
  const std::vector<std::uint64_t> weights = weighted_count::fixed_weights(3);
  weighted_count::counter counter(weights);
  for (const auto& [name, f] : functions) {
    EXPECT_EQ(counter.of(f), count_by_truth_table(automaton, f, weights)) << name;
    // The count of everything is 1: a function and its complement share it.
    EXPECT_EQ(weighted_count::sum(counter.of(f), counter.of(automaton.manager.Bdd_not(f))), 1u) << name;
  }
  EXPECT_NE(counter.of(a), counter.of(b));
}

}  // namespace
