#include "fsm/FSM.h"

#include "automata.h"
#include "support/kiss_table.h"
#include "support/run_process.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using fsm_test::Automaton;
using netfold_test::column_holds;
using netfold_test::kiss_line;
using netfold_test::kiss_lines;

std::string golden(const std::string& file) {
  return netfold_test::read_file(std::string(FSM_GOLDEN_DIR) + "/" + file);
}

std::string kiss2(const FSM& fsm) {
  std::ostringstream out;
  fsm.KISS2_put(out);
  return out.str();
}

std::string dot(const FSM& fsm) {
  std::ostringstream out;
  fsm.DOT_put(out);
  return out.str();
}

struct named_automaton {
  const char* name;
  std::unique_ptr<Automaton> (*make)();
};

const named_automaton automata[] = {
    {"ex", fsm_test::make_ex}, {"mix", fsm_test::make_mix}, {"empty", fsm_test::make_empty}};

TEST(TableAndPictureWriters, MatchTheirGoldenFiles) {
  for (const named_automaton& a : automata) {
    std::unique_ptr<Automaton> automaton = a.make();
    SCOPED_TRACE(a.name);
    EXPECT_EQ(kiss2(*automaton->fsm), golden(std::string(a.name) + ".kiss2"));
    EXPECT_EQ(dot(*automaton->fsm), golden(std::string(a.name) + ".dot"));
  }
}

// The actions are a product of the emitted outputs, or false: an output is
// emitted when the product holds with every output true and fails without it.
bool emits(bddpp_manager& m, const bdd& actions, const std::string& output) {
  std::vector<int> values(m.nb_vars, 1);
  if (m.Bdd_eval_for_literal(actions, values.data()) != 1) return false;
  values[m.Index_var_by_name(output)] = 0;
  return m.Bdd_eval_for_literal(actions, values.data()) == 0;
}

// Oracle: every input combination of every state is on exactly one line, and
// that line agrees with the transition whose condition the combination
// satisfies, evaluated on the BDDs.
TEST(TableAndPictureWriters, EveryInputCombinationOfAStateIsOnExactlyOneLine) {
  std::unique_ptr<Automaton> mix = fsm_test::make_mix();
  FSM& fsm = *mix->fsm;
  std::vector<kiss_line> lines = kiss_lines(kiss2(fsm));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().current, fsm.initial_state - 1) << "the reset state's lines come first";

  bddpp_manager& m = mix->manager;
  const unsigned combinations = 1u << fsm.inputs_number;
  for (int state = 1; state < fsm.states_number; ++state) {
    bool has_transitions = false;
    for (int t = 0; t < fsm.transitions_number; ++t) has_transitions |= fsm.transitions[t].pre_state == state;
    if (!has_transitions) continue;
    for (unsigned assignment = 0; assignment < combinations; ++assignment) {
      SCOPED_TRACE("state " + std::to_string(state) + ", inputs " + std::to_string(assignment));
      std::vector<int> literals(m.nb_vars, 2);
      for (int i = 0; i < fsm.inputs_number; ++i)
        literals[m.Index_var_by_name(fsm.get_input(i))] = (assignment >> i) & 1;
      int taken = -1;
      for (int t = 0; t < fsm.transitions_number; ++t)
        if (fsm.transitions[t].pre_state == state && m.Bdd_eval_for_literal(fsm.conditions[t], literals.data()) == 1)
          taken = t;
      ASSERT_GE(taken, 0);
      int found = 0;
      for (const kiss_line& line : lines) {
        if (line.current != state - 1 || !column_holds(line.inputs, assignment)) continue;
        ++found;
        EXPECT_EQ(line.next, fsm.transitions[taken].post_state - 1);
        for (int k = 0; k < fsm.actions_number; ++k)
          EXPECT_EQ(line.outputs[k], emits(m, fsm.transitions[taken].actions, fsm.actions[k]) ? '1' : '0')
              << fsm.actions[k];
      }
      EXPECT_EQ(found, 1);
    }
  }
}

TEST(TableAndPictureWriters, PictureNamesQuotesAndBackslashesSafely) {
  Automaton a({"q", "i\"n", "o\\ut"});
  bddpp_manager* m = &a.manager;
  a.build("my \"fsm\"", {FSM_input(FSM_pure, "i\"n")}, {"o\\ut"},
          {FSM_transition(m, 1, 1, a.var("i\"n"), a.var("o\\ut")),
           FSM_transition(m, 1, 1, a.no("i\"n"), a.zero())});
  const std::string text = dot(*a.fsm);
  EXPECT_NE(text.find("digraph \"my \\\"fsm\\\"\" {"), std::string::npos) << text;
  // A name with a quote is also one of the names set between single quotes.
  EXPECT_NE(text.find("label=\"'i\\\"n' / o\\\\ut\""), std::string::npos) << text;
}

}  // namespace
