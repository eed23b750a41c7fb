/*
 * Checks that an automaton built from lists of inputs, outputs and transitions stores them in
 * order, derives its number of states and gets a decision tree per state number. Trees are
 * compared by their root items, by their printed text or against a tree constructed separately for
 * the same state. Further tests cover how transitions copy their BDDs and how the outputs they
 * emit are found. The last one defers the trees and checks that a writer builds them on demand
 * with the same result.
 */
#include "fsm/FSM.h"

#include "automata.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using fsm_test::Automaton;

const FSM_dec_node& root_item(const FSM& fsm, int state) {
  // The reference points into the tree, so it is valid while the automaton lives. The trees must
  // exist and the state must be below states_number.
  return fsm.decision_trees[state]->item_value();
}

TEST(FsmConstruction, KeepsInputsOutputsAndTransitionsInOrder) {
  auto ex = fsm_test::make_ex();
  const FSM& fsm = *ex->fsm;
  EXPECT_EQ(fsm.manager, &ex->manager);
  EXPECT_EQ(fsm.name, "ex");
  EXPECT_EQ(fsm.variables_number, 4);
  ASSERT_EQ(fsm.inputs_number, 1);
  EXPECT_EQ(fsm.inputs[0].my_name(), "a");
  EXPECT_EQ(fsm.inputs[0].my_type(), FSM_pure);
  ASSERT_EQ(fsm.actions_number, 1);
  EXPECT_EQ(fsm.actions[0], "o");
  ASSERT_EQ(fsm.transitions_number, 3);
  // `conditions` runs parallel to `transitions` and repeats each transition's condition at the
  // same position.
  for (int t = 0; t < 3; ++t) EXPECT_EQ(fsm.conditions[t], fsm.transitions[t].expression_trans);
  EXPECT_EQ(fsm.transitions[0].actions, ex->var("o"));
  EXPECT_EQ(fsm.transitions[1].expression_trans, ex->no("a"));
  EXPECT_EQ(fsm.transitions[2].pre_state, 2);
  // States are counted from 0, so the greatest number used, 2, gives three states although no
  // transition mentions 0.
  EXPECT_EQ(fsm.states_number, 3);
  EXPECT_EQ(fsm.initial_state, 1);
  EXPECT_EQ(fsm.final_state, 0);
}

TEST(FsmConstruction, EveryStateNumberGetsATreeEvenWithoutTransitions) {
  auto mix = fsm_test::make_mix();
  const FSM& fsm = *mix->fsm;
  ASSERT_EQ(fsm.states_number, 4);
  // State 0 appears in no transition and state 3 only as a destination. Both get a single leaf,
  // marked by variable index -1, with next state 0 and empty actions.
  for (int state : {0, 3}) {
    SCOPED_TRACE(state);
    EXPECT_EQ(root_item(fsm, state).variable_index, -1);
    EXPECT_EQ(root_item(fsm, state).post_state, 0);
    EXPECT_EQ(root_item(fsm, state).actions, bdd());
  }

  auto empty = fsm_test::make_empty();
  EXPECT_EQ(empty->fsm->states_number, 0);
  EXPECT_EQ(empty->fsm->transitions_number, 0);
  // The array is allocated even for zero states; a null pointer is what an automaton shows while
  // its trees have not been built.
  EXPECT_NE(empty->fsm->decision_trees, nullptr);
}

TEST(FsmConstruction, StatesCountFromTheGreatestPreOrPostState) {
  Automaton automaton({"a"});
  bddpp_manager* m = &automaton.manager;
  automaton.build("far", {}, {},
                  {FSM_transition(m, 2, 9, automaton.one(), automaton.zero()),
                   FSM_transition(m, 5, 1, automaton.one(), automaton.zero())});
  // The greatest number, 9, occurs only as a post state, yet it counts: states 0 to 9 make ten.
  EXPECT_EQ(automaton.fsm->states_number, 10);
  EXPECT_EQ(root_item(*automaton.fsm, 2).post_state, 9);
  EXPECT_EQ(root_item(*automaton.fsm, 5).post_state, 1);
  EXPECT_EQ(root_item(*automaton.fsm, 9).post_state, 0);
}

// The variable occurring in most conditions of a state is tested first; on
// a tie the lower index goes first.
TEST(FsmConstruction, TreeTestsVariablesByDecreasingOccurrences) {
  // The declaration order sets the indexes: b is 0, d is 1, a is 2 and c is 3. It puts b below a,
  // so testing a first in state 3 can only come from the number of occurrences.
  Automaton automaton({"b", "d", "a", "c"});
  Automaton& x = automaton;
  bddpp_manager* m = &x.manager;
  const bdd zero = x.zero();
  x.build("order", {}, {},
          {// state 3: a in three conditions, b in two
           FSM_transition(m, 3, 1, x.all(x.var("a"), x.var("b")), zero),
           FSM_transition(m, 3, 2, x.all(x.var("a"), x.no("b")), zero),
           FSM_transition(m, 3, 3, x.no("a"), zero),
           // state 1: c and d each in all four conditions
           FSM_transition(m, 1, 1, x.all(x.var("c"), x.var("d")), zero),
           FSM_transition(m, 1, 1, x.all(x.var("c"), x.no("d")), zero),
           FSM_transition(m, 1, 2, x.all(x.no("c"), x.var("d")), zero),
           FSM_transition(m, 1, 2, x.all(x.no("c"), x.no("d")), zero)});
  const FSM& fsm = *x.fsm;
  EXPECT_EQ(root_item(fsm, 3).variable_index, 2) << "a";
  // The right child is the branch where a is true; there b still separates the transitions to 1
  // and 2.
  EXPECT_EQ(fsm.decision_trees[3]->node()->right->item.variable_index, 0) << "then b";
  // c and d both occur in four conditions, so the lower index decides: d is 1 and c is 3.
  EXPECT_EQ(root_item(fsm, 1).variable_index, 1) << "d before c";
  EXPECT_EQ(fsm.decision_trees[1]->node()->right->item.variable_index, 3);
}

// States 1 to 4 share their conditions (state 3 with an overlap, state 4 in
// another order); each tree, and each message on an overlap, must be that of
// the state's own construction.
TEST(FsmConstruction, StatesWithTheSameConditionsKeepTheirOwnLeaves) {
  Automaton x({"a", "b", "o", "p"});
  bddpp_manager* m = &x.manager;
  const bdd a_b = x.all(x.var("a"), x.var("b")), a_not_b = x.all(x.var("a"), x.no("b"));
  struct row {
    int state;
    std::vector<bdd> conditions;
    std::vector<int> post_states;
    std::vector<bdd> actions;
  };
  // Rows 1 and 2 have identical disjoint conditions, rows 3 and 4 identical overlapping ones, and
  // row 5 lists those of row 1 in reverse. Post states and actions differ between rows, so leaves
  // carried over from another state would show in the printed tree.
  const std::vector<row> rows = {
      {1, {a_b, a_not_b, x.no("a")}, {2, 3, 1}, {x.var("o"), x.zero(), x.var("p")}},
      {2, {a_b, a_not_b, x.no("a")}, {4, 1, 2}, {x.var("p"), x.var("o"), x.zero()}},
      {3, {a_b, x.var("a"), x.no("a")}, {1, 2, 3}, {x.zero(), x.var("o"), x.var("p")}},
      {4, {a_b, x.var("a"), x.no("a")}, {3, 4, 1}, {x.var("p"), x.zero(), x.var("o")}},
      {5, {x.no("a"), a_not_b, a_b}, {2, 3, 1}, {x.var("o"), x.zero(), x.var("p")}},
  };
  std::list<FSM_transition> transitions;
  for (const row& r : rows)
    for (std::size_t i = 0; i < r.conditions.size(); ++i)
      transitions.push_back(FSM_transition(m, r.state, r.post_states[i], r.conditions[i], r.actions[i]));
  // This capture covers the whole construction, so the report holds the messages of the five
  // states one after the other. It ends before the loop starts its own captures.
  testing::internal::CaptureStderr();
  x.build("shared", {}, {}, transitions);
  const std::string report = testing::internal::GetCapturedStderr();

  std::string expected_report;
  for (const row& r : rows) {
    SCOPED_TRACE(r.state);
    // The row is const and the construction takes pointers to modifiable elements, so it works on
    // copies.
    std::vector<bdd> conditions = r.conditions, actions = r.actions;
    std::vector<int> post_states = r.post_states;
    testing::internal::CaptureStderr();
    // The order {0, 1} is the one the automaton chooses for itself: in each row a occurs in three
    // conditions and b in at most two. The unique_ptr frees only the tree object, which is why the
    // nodes are deleted separately at the end.
    std::unique_ptr<BTree<FSM_dec_node>> alone(decision_tree_construction(
        r.state, {0, 1}, m, static_cast<int>(conditions.size()), 4, conditions.data(),
        post_states.data(), actions.data()));
    expected_report += testing::internal::GetCapturedStderr();
    std::ostringstream expected, built;
    decision_tree_put_debug(expected, *m, *alone, 0);
    decision_tree_put_debug(built, *m, *x.fsm->decision_trees[r.state], 0);
    EXPECT_EQ(built.str(), expected.str());
    delete alone->node();
  }
  // The messages contain state numbers, so they cannot be shared between states: where a and b
  // hold, row 3 reports (3,2) against (3,1) and row 4 reports (4,4) against (4,3). Equality also
  // requires the states to be reported in increasing order.
  EXPECT_EQ(report, expected_report);
  // Guards against the comparison above succeeding on two empty strings.
  EXPECT_NE(expected_report, "");
}

TEST(FsmTransition, WithoutManagerBothFunctionsStayEmpty) {
  bddpp_manager manager;
  const bdd x = manager.New_var_last("x");
  // Without a manager the constructor ignores the functions it is given but keeps the state
  // numbers.
  FSM_transition bare(nullptr, 1, 2, x, x);
  EXPECT_EQ(bare.expression_trans, bdd());
  EXPECT_EQ(bare.actions, bdd());

  FSM_transition full(&manager, 1, 2, x, bdd());
  EXPECT_EQ(full.expression_trans, x);
  EXPECT_EQ(full.actions, bdd());

  FSM_transition copy(full);
  EXPECT_EQ(copy.expression_trans, x);
  EXPECT_EQ(copy.post_state, 2);
  bare.expression_trans = x;  // a stray handle is not carried over
  // `copy` held x and a manager from `full`; the assignment must clear both rather than leave the
  // old values in place.
  copy = bare;
  EXPECT_EQ(copy.manager, nullptr);
  EXPECT_EQ(copy.expression_trans, bdd());
  EXPECT_EQ(copy.pre_state, 1);
}

TEST(FsmTransition, EmittedOutputsAreTheNamesTheActionsDependOn) {
  Automaton automaton({"q", "x", "v", "y"});
  std::string names[] = {"x", "v", "y", "unknown"};
  FSM_transition both(&automaton.manager, 1, 1, automaton.one(),
                      automaton.all(automaton.var("x"), automaton.var("y")));
  // The result holds positions in `names`, not variable indexes: x is variable 1 but position 0. v
  // is a variable the actions do not use, and "unknown" is no variable at all, so neither is
  // listed.
  EXPECT_EQ(both.get_ident_actions_list(4, names), (std::list<int>{0, 2}));
  // The count limits how many names are looked at, so 0 gives an empty list whatever the actions
  // are.
  EXPECT_EQ(both.get_ident_actions_list(0, names), std::list<int>{});
  FSM_transition none(&automaton.manager, 1, 1, automaton.one(), automaton.zero());
  EXPECT_EQ(none.get_ident_actions_list(4, names), std::list<int>{});
  FSM_transition bare(nullptr, 1, 1, bdd(), bdd());
  EXPECT_EQ(bare.get_ident_actions_list(4, names), std::list<int>{});
}

// Products are read off their path, other functions by their support: both
// give the variables the actions depend on.
TEST(FsmTransition, EmittedPositionsAreTheVariablesTheActionsDependOn) {
  Automaton automaton({"q", "x", "v", "y"});
  bddpp_manager& m = automaton.manager;
  // Maps each position to a variable index, in an order unlike the manager's; -1 fills a position
  // that has no variable.
  const std::vector<long> variables = {m.Index_var_by_name("y"), -1, m.Index_var_by_name("x"),
                                       m.Index_var_by_name("v"), m.Index_var_by_name("q")};
  const bdd x = automaton.var("x"), v = automaton.var("v"), y = automaton.var("y");
  const struct {
    const char* what;
    bdd actions;
    std::vector<int> positions;
  } cases[] = {
      {"product", automaton.all(x, y), {0, 2}},
      {"product with a negative literal", automaton.all(m.Bdd_not(v), y), {0, 3}},
      {"single literal", v, {3}},
      {"not a product", m.Bdd_or(x, v), {2, 3}},
      {"false", automaton.zero(), {}},
      {"true", automaton.one(), {}},
  };
  for (const auto& c : cases) {
    FSM_transition transition(&m, 1, 1, automaton.one(), c.actions);
    EXPECT_EQ(transition.emitted_positions(variables), c.positions) << c.what;
  }
}

TEST(FsmInputs, OutOfRangeInputIsReportedAndNamedQuestionMark) {
  auto ex = fsm_test::make_ex();
  EXPECT_EQ(ex->fsm->get_input(0), "a");
  // The automaton has a single input at index 0, so these are the nearest invalid indexes on
  // either side.
  for (int i : {-1, 1}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(ex->fsm->get_input(i), "?");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERREUR D'ACCES DANS 'get_inputs'\n");
  }
}

}  // namespace

// An automaton whose trees are left for later takes its transitions over,
// and whichever writer needs the trees first builds them: each writes what
// the automaton built at once writes.
TEST(FsmConstruction, TreesLeftForLaterAreBuiltByTheFirstWriterThatNeedsThem) {
  using writer = void (*)(std::ostream&, const FSM&);
  // Both writers take a const automaton, yet either may have to build its trees first.
  const writer writers[] = {[](std::ostream& os, const FSM& fsm) { fsm.OC5_put(os); },
                            [](std::ostream& os, const FSM& fsm) { os << fsm; }};
  for (auto make : {fsm_test::make_ex, fsm_test::make_mix, fsm_test::make_empty}) {
    std::unique_ptr<Automaton> automaton = make();
    const FSM& at_once = *automaton->fsm;
    SCOPED_TRACE(at_once.name);
    std::list<FSM_input> inputs(at_once.inputs, at_once.inputs + at_once.inputs_number);
    std::list<std::string> outputs(at_once.actions, at_once.actions + at_once.actions_number);
    for (writer write : writers) {
      // The list is refilled for each writer because the constructor empties it, and a new
      // automaton is needed because the first writer would already have built the trees.
      std::list<FSM_transition> transitions(at_once.transitions,
                                            at_once.transitions + at_once.transitions_number);
      // The last argument, false, postpones the trees. The number of states is still known at
      // once, as it depends only on the transitions.
      FSM later(&automaton->manager, at_once.name, 1, 0, inputs, outputs, std::move(transitions), false);
      EXPECT_TRUE(transitions.empty());
      EXPECT_EQ(later.decision_trees, nullptr);
      EXPECT_EQ(later.states_number, at_once.states_number);
      std::ostringstream from_later, from_at_once;
      // The writers may warn about nodes without actions; only the text they produce is compared,
      // so the messages are discarded.
      testing::internal::CaptureStderr();
      write(from_later, later);
      write(from_at_once, at_once);
      testing::internal::GetCapturedStderr();
      EXPECT_NE(later.decision_trees, nullptr);
      EXPECT_EQ(from_later.str(), from_at_once.str());
    }
  }
}
