// Benchmark netlists explored both ways: the compact automaton must have the
// states of the input split's, and from each pair of matching states every
// input vector must lead to matching states with the same outputs.

#include "driver/exploration.h"

#include "automaton/b_automaton.h"
#include "fsm/FSM.h"
#include "support/netlist_automaton.h"
#include "support/run_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

const std::string benchmarks = NETFOLD_TEST_DATA;

// Up to this many inputs every vector is tried; above, random ones.
constexpr int exhaustive_inputs = 12;
constexpr int random_vectors = 3000;

// What a transition does under an input vector.
struct step {
  int post = 0;
  bdd actions;
};

// The input split's step from the decision tree of `state`, whose right
// child is taken when the tested variable is 1.
step split_step(const FSM& automaton, int state, const std::vector<int>& literals) {
  const BTree_node<FSM_dec_node>* node = automaton.built_decision_trees()[state]->node();
  while (node != nullptr && node->item.variable_index >= 0)
    node = literals[node->item.variable_index] == 1 ? node->right : node->left;
  if (node == nullptr) return {};
  return {node->item.post_state, node->item.actions};
}

// The compact step from the conditions themselves; post 0 when no condition
// or more than one holds.
step compact_step(const FSM& automaton, const std::vector<int>& transitions,
                  const std::vector<int>& literals) {
  step found;
  int holders = 0;
  std::vector<int> values(literals);
  for (int t : transitions) {
    if (automaton.manager->Bdd_eval_for_literal(automaton.conditions[t], values.data()) != 1) continue;
    ++holders;
    found = {automaton.transitions[t].post_state, automaton.transitions[t].actions};
  }
  return holders == 1 ? found : step{};
}

// Walks both automata from their initial states in step; prints every
// disagreement and returns how many there were.
int compare(const FSM& split, const FSM& compact) {
  bddpp_manager& m = *split.manager;
  std::vector<std::vector<int>> compact_transitions(compact.states_number + 1);
  for (int t = 0; t < compact.transitions_number; ++t)
    compact_transitions[compact.transitions[t].pre_state].push_back(t);
  std::vector<long> input_indices;
  for (int i = 0; i < split.inputs_number; ++i) input_indices.push_back(m.Index_var_by_name(split.get_input(i)));

  std::map<int, int> to_compact{{1, 1}}, to_split{{1, 1}};
  std::deque<int> queue{1};
  std::mt19937_64 random(20261214);
  int problems = 0;
  const int inputs = split.inputs_number;
  const long vectors = inputs <= exhaustive_inputs ? (1L << inputs) : random_vectors;
  std::vector<int> literals(m.nb_vars, 2);
  while (!queue.empty() && problems < 10) {
    const int s = queue.front();
    queue.pop_front();
    const int c = to_compact[s];
    for (long v = 0; v < vectors; ++v) {
      const std::uint64_t bits = inputs <= exhaustive_inputs ? static_cast<std::uint64_t>(v) : random();
      for (int i = 0; i < inputs && i < 64; ++i) literals[input_indices[i]] = (bits >> i) & 1;
      const step expected = split_step(split, s, literals);
      const step got = compact_step(compact, compact_transitions[c], literals);
      auto report = [&](const std::string& what) {
        std::cout << "PROBLEM state " << s << " (compact " << c << ") vector " << bits << ": " << what << std::endl;
        ++problems;
      };
      if (expected.post == 0) { report("the input split has no transition"); break; }
      if (got.post == 0) { report("not exactly one compact condition holds"); break; }
      if (expected.actions != got.actions) { report("different outputs"); break; }
      auto known = to_compact.find(expected.post);
      if (known == to_compact.end()) {
        if (to_split.count(got.post) != 0) { report("two states of the split meet in one"); break; }
        to_compact[expected.post] = got.post;
        to_split[got.post] = expected.post;
        queue.push_back(expected.post);
      } else if (known->second != got.post) {
        report("the next states do not match");
        break;
      }
    }
  }
  if (split.states_number != compact.states_number) {
    std::cout << "PROBLEM " << split.states_number - 1 << " states against " << compact.states_number - 1 << std::endl;
    ++problems;
  }
  return problems;
}

// Reads one netlist, explores it both ways and compares; in a child
// process, since the reader keeps global state.
void explore_both_ways(const std::string& path) {
  b_automaton& automaton = netfold_test::read_sorted_automaton(path);
  std::unique_ptr<FSM> split(explore_reachable_states(automaton, "n", exploration_mode::input_split));
  std::unique_ptr<FSM> compact(explore_reachable_states(automaton, "n", exploration_mode::compact));
  const int problems = compare(*split, *compact);
  std::cout << "\n" << compact->states_number - 1 << " states, " << split->transitions_number << " split and "
            << compact->transitions_number << " compact transitions" << std::endl;
  std::exit(problems == 0 ? 0 : 3);
}

class CompactAgreement : public ::testing::TestWithParam<const char*> {};

TEST_P(CompactAgreement, EveryStateAndInputVectorGivesWhatTheInputSplitGives) {
  const std::string path = benchmarks + "/" + GetParam() + ".blif";
  ASSERT_TRUE(netfold_test::file_exists(path)) << path << " is missing";
  netfold_test::ProcessResult result = netfold_test::run_in_child([&] { explore_both_ways(path); });
  EXPECT_EQ(result.exit_code, 0) << result.out.substr(result.out.find("PROBLEM") == std::string::npos ? 0 : result.out.find("PROBLEM"));
  EXPECT_NE(result.out.find(" states, "), std::string::npos) << result.out.substr(0, 2000);
}

// Test names cannot hold the folder's slash.
INSTANTIATE_TEST_SUITE_P(Netlists, CompactAgreement,
                         ::testing::Values("iscas89/s27", "iscas89/s208", "iscas89/s298", "iscas89/s386",
                                           "iscas89/s1488", "mcnc/scf", "mcnc/kirkman", "mcnc/bbara",
                                           "mcnc/dk14", "mcnc/ex6", "mcnc/planet"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           return name.substr(name.find('/') + 1);
                         });

}  // namespace
