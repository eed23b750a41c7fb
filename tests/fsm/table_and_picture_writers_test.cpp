#include "fsm/FSM.h"

#include "automata.h"
#include "support/dot_picture.h"
#include "support/kiss_table.h"
#include "support/run_process.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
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

namespace {

using netfold_test::emitted_names;
using netfold_test::picture;
using netfold_test::read_picture;
using netfold_test::sum_holds;

// Every label, read back by a parser of the label syntax, stands for the
// transition's condition and outputs: names made of label syntax or of the
// constants' digits do not read as other names, literals or constants.
TEST(TableAndPictureWriters, EdgeLabelsReadBackToTheConditionsAndOutputsOfTheirTransitions) {
  const std::vector<std::string> input_names = {"x", "y", "x.y", "it's", "0", "-n", "a b", "p+q/r",
                                                "$abc$156$auto$async2sync.cc:171:execute$136"};
  const std::vector<std::string> output_names = {"a", "b", "a.b", "!q", "1", "o(1)"};
  std::vector<std::string> variables = input_names;
  variables.insert(variables.end(), output_names.begin(), output_names.end());
  Automaton a(variables);
  bddpp_manager* m = &a.manager;
  std::list<FSM_input> inputs;
  for (const std::string& name : input_names) inputs.push_back(FSM_input(FSM_pure, name));
  // The conditions of each state are disjoint, as the exploration makes them.
  const bdd both = a.all(a.var("x"), a.var("y")), neither = m->Bdd_not(both);
  const bdd zero_without_n = a.all(a.var("0"), a.no("-n"));
  const bdd not_pqr = a.no("p+q/r");
  a.build("names", inputs, {output_names.begin(), output_names.end()},
          {FSM_transition(m, 1, 2, both, a.all(a.var("a"), a.var("b"))),
           FSM_transition(m, 1, 3, a.all(neither, a.var("x.y")), a.var("a.b")),
           FSM_transition(m, 1, 1, a.all(a.all(neither, a.no("x.y")), a.var("it's")), a.all(a.var("!q"), a.var("1"))),
           FSM_transition(m, 1, 2, a.all(a.all(neither, a.no("x.y")), a.no("it's")), a.zero()),
           FSM_transition(m, 2, 1, zero_without_n, a.zero()),
           FSM_transition(m, 2, 2, m->Bdd_not(zero_without_n), a.var("o(1)")),
           FSM_transition(m, 3, 3, a.var("p+q/r"), a.var("b")),
           FSM_transition(m, 3, 1, a.all(not_pqr, a.all(a.var("a b"), a.var("$abc$156$auto$async2sync.cc:171:execute$136"))),
                          a.var("a")),
           FSM_transition(m, 3, 1, a.all(not_pqr, a.all(a.var("a b"), a.no("$abc$156$auto$async2sync.cc:171:execute$136"))),
                          a.zero()),
           FSM_transition(m, 3, 2, a.all(not_pqr, a.no("a b")), a.zero())});
  const FSM& fsm = *a.fsm;
  const picture drawn = read_picture(dot(fsm));
  ASSERT_EQ(drawn.edges.size(), static_cast<std::size_t>(fsm.transitions_number));
  for (int t = 0; t < fsm.transitions_number; ++t) {
    SCOPED_TRACE("transition " + std::to_string(t));
    EXPECT_EQ(drawn.edges[t].from, fsm.transitions[t].pre_state);
    EXPECT_EQ(drawn.edges[t].to, fsm.transitions[t].post_state);
    std::set<std::string> expected_outputs;
    for (const std::string& output : output_names)
      if (emits(*m, fsm.transitions[t].actions, output)) expected_outputs.insert(output);
    EXPECT_EQ(emitted_names(drawn.edges[t].outputs), expected_outputs);
    for (unsigned assignment = 0; assignment < 1u << input_names.size(); ++assignment) {
      std::map<std::string, bool> values;
      std::vector<int> literals(m->nb_vars, 2);
      for (std::size_t i = 0; i < input_names.size(); ++i) {
        values[input_names[i]] = (assignment >> i) & 1;
        literals[m->Index_var_by_name(input_names[i])] = (assignment >> i) & 1;
      }
      ASSERT_EQ(sum_holds(drawn.edges[t].condition, values),
                m->Bdd_eval_for_literal(fsm.conditions[t], literals.data()) == 1)
          << "inputs " << assignment;
    }
  }
}

// The split of a state into conditions is no longer drawn: transitions to
// the same state with the same outputs are one edge, labelled by the
// shortest sum of their conditions; a move that emits nothing has no " / ".
TEST(TableAndPictureWriters, TransitionsOfOneMoveAreOneEdgeLabelledByTheirUnion) {
  Automaton a({"x", "y", "o"});
  bddpp_manager* m = &a.manager;
  a.build("moves", {FSM_input(FSM_pure, "x"), FSM_input(FSM_pure, "y")}, {"o"},
          {FSM_transition(m, 1, 2, a.all(a.var("x"), a.var("y")), a.var("o")),
           FSM_transition(m, 1, 1, a.all(a.no("x"), a.var("y")), a.zero()),
           FSM_transition(m, 1, 2, a.all(a.var("x"), a.no("y")), a.var("o")),
           FSM_transition(m, 1, 1, a.all(a.no("x"), a.no("y")), a.zero()),
           FSM_transition(m, 2, 1, a.var("y"), a.var("o")),
           FSM_transition(m, 2, 1, a.no("y"), a.zero())});
  const std::string text = dot(*a.fsm);
  const std::string edges = text.substr(text.find("  1 -> "));
  EXPECT_EQ(edges,
            "  1 -> 2 [label=\"x / o\"];\n"
            "  1 -> 1 [label=\"!x\"];\n"
            "  2 -> 1 [label=\"y / o\"];\n"
            "  2 -> 1 [label=\"!y\"];\n"
            "}\n");
}

// A name with a quote has it doubled; plain names, digits first or with a
// backslash, stay bare.
TEST(TableAndPictureWriters, QuotedNamesDoubleTheirQuotes) {
  Automaton a({"it's", "0x1", "q\\d", "z"});
  bddpp_manager* m = &a.manager;
  a.build("q", {FSM_input(FSM_pure, "it's"), FSM_input(FSM_pure, "0x1"), FSM_input(FSM_pure, "q\\d")}, {"z"},
          {FSM_transition(m, 1, 1, a.all(a.var("it's"), a.all(a.var("0x1"), a.var("q\\d"))), a.var("z"))});
  EXPECT_NE(dot(*a.fsm).find("[label=\"'it''s'.0x1.q\\\\d / z\"]"), std::string::npos) << dot(*a.fsm);
}

// The automaton "ex" with latches n[0], n[1] and q: state 1 has n = 2 and
// q = 1, state 2 n = 1 and q = 0.
std::unique_ptr<Automaton> ex_with_registers() {
  std::unique_ptr<Automaton> ex = fsm_test::make_ex();
  state_registers registers({"n[0]", "n[1]", "q"});
  const int state1[] = {0, 1, 1}, state2[] = {1, 0, 0};
  registers.add_state(state1);
  registers.add_state(state2);
  ex->fsm->set_state_registers(std::move(registers));
  return ex;
}

TEST(TableAndPictureWriters, StatesShowTheirRegisterValuesInTheTableAndThePicture) {
  std::unique_ptr<Automaton> ex = ex_with_registers();
  const std::string table = kiss2(*ex->fsm);
  EXPECT_EQ(table.substr(0, table.find(".i ")),
            "# inputs: a\n# outputs: o\n# state 0: n=2 q=1\n# state 1: n=1 q=0\n");
  EXPECT_EQ(table.substr(table.find(".i ")), golden("ex.kiss2").substr(golden("ex.kiss2").find(".i ")))
      << "the rows do not change";
  const std::string picture = dot(*ex->fsm);
  EXPECT_NE(picture.find("  1 [peripheries=2, label=\"1\\nn=2 q=1\"];\n  2 [label=\"2\\nn=1 q=0\"];\n"),
            std::string::npos)
      << picture;
  const std::string without_registers = golden("ex.dot");
  EXPECT_EQ(picture.substr(picture.find(" -> ") - 3), without_registers.substr(without_registers.find(" -> ") - 3))
      << "the edges do not change";
}

// Many registers, and long names or values: lines of at most 30
// characters where the pairs allow, 8 of them at most and "..." for the
// rest; a value is never cut, and a name longer than 20 bytes is drawn
// shortened in its middle, the legend under the title giving it in full.
TEST(TableAndPictureWriters, LongStateLabelsShortenLongNamesWithALegendAndKeepValuesWhole) {
  Automaton a({"s"});
  a.build("long", {}, {}, {FSM_transition(&a.manager, 1, 1, a.one(), a.zero())});
  // "é" is two bytes, on both sides of the first cut.
  std::vector<std::string> names = {"top.contrôlé.state_register_with_a_long_name",
                                    "top.contrôlé.state_register_with_a_longer_name"};
  for (int bit = 0; bit < 200; ++bit) names.push_back("wide[" + std::to_string(bit) + "]");
  for (int latch = 0; latch < 40; ++latch) names.push_back("r" + std::to_string(latch));
  state_registers registers(names);
  std::vector<int> values(names.size(), 1);
  registers.add_state(values.data());
  a.fsm->set_state_registers(std::move(registers));

  const picture drawn = read_picture(dot(*a.fsm));
  const std::vector<std::string> lines = drawn.node_lines.at(1);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[3], "wide=0x" + std::string(50, 'f'));
  EXPECT_EQ(lines[4], "r0=1 r1=1 r2=1 r3=1 r4=1 r5=1");
  EXPECT_EQ(lines[9], "...");
  std::map<std::string, std::string> expected_legend;
  for (int l = 1; l <= 2; ++l) {
    const std::string pair = lines[l];
    ASSERT_EQ(pair.substr(pair.size() - 2), "=1") << pair;
    const std::string drawn_name = pair.substr(0, pair.size() - 2);
    EXPECT_LE(drawn_name.size(), 20u) << drawn_name;
    EXPECT_NE(drawn_name.find("..."), std::string::npos) << drawn_name;
    expected_legend[drawn_name] = names[l - 1];
  }
  EXPECT_NE(lines[1], lines[2]) << "names alike are told apart";
  EXPECT_EQ(drawn.full_names, expected_legend);
  EXPECT_EQ(drawn.title_lines.size(), 3u) << "the name, then the legend";
}

}  // namespace
