/*
 * Builds decision trees straight from parallel arrays of conditions, post states and actions, and
 * compares what two printers write for them: a compact OC form and an indented readable form.
 * Inner nodes test a variable, with the true branch on the right and the false branch on the left;
 * leaves hold the actions and the next state. The fixture owns the trees and the manager behind
 * their BDDs. Overlapping conditions and nodes without actions show up as messages on standard
 * error, which some tests check and the OC text helper discards.
 */
#include "fsm/FSM.h"

#include "bdd/bddpp.h"
#include "support/run_process.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Variables a, b and o at indexes 0, 1 and 2, with OC codes 0, 1 and 2.
class DecisionTree : public testing::Test {
 protected:
  // Members are destroyed in reverse order, so declaring the manager first keeps it alive until
  // the handles below are gone.
  bddpp_manager manager;
  bdd a, b, o;
  // Codes equal to the variable indexes let the numbers in the expected OC texts be read as
  // indexes: 0 is a test of a, 2 is the output o.
  long code[3] = {0, 1, 2};

  void SetUp() override {
    a = manager.New_var_last("a");
    b = manager.New_var_last("b");
    o = manager.New_var_last("o");
  }

  ~DecisionTree() override {
    for (BTree<FSM_dec_node>* tree : trees) {
      // The tree object does not free its nodes. node() gives the cursor position, so this relies
      // on the cursor having been brought back to the root.
      delete tree->node();
      delete tree;
    }
  }

  bdd no(const bdd& f) { return manager.Bdd_not(f); }
  bdd all(const bdd& f, const bdd& g) { return manager.Bdd_and(f, g); }

  // The tree of state `state` over the given transitions, freed by the fixture.
  BTree<FSM_dec_node>& build(int state, const std::list<long>& order,
                             std::vector<bdd> conditions, std::vector<int> post_states,
                             std::vector<bdd> actions) {
    // The three vectors must have the same length, since only the size of the first is passed; 3
    // is the number of variables in the manager. They are taken by value because the construction
    // wants pointers to modifiable elements.
    trees.push_back(decision_tree_construction(
        state, order, &manager, static_cast<int>(conditions.size()), 3, conditions.data(),
        post_states.data(), actions.data()));
    return *trees.back();
  }

  std::string oc_text(BTree<FSM_dec_node>& tree) {
    std::ostringstream out;
    // The printer warns about nodes without actions, which is noise for tests of the text. A test
    // that captures standard error must end its own capture before calling this.
    testing::internal::CaptureStderr();
    decision_tree_put_OC5(out, tree, code);
    testing::internal::GetCapturedStderr();
    return out.str();
  }

  std::string readable_text(BTree<FSM_dec_node>& tree, int depth = 0) {
    std::ostringstream out;
    decision_tree_put_debug(out, manager, tree, depth);
    return out.str();
  }

 private:
  std::vector<BTree<FSM_dec_node>*> trees;
};

TEST_F(DecisionTree, WorkedExamplePrintsInBothSyntaxes) {
  BTree<FSM_dec_node>& tree =
      build(4, {0, 1}, {all(a, b), all(a, no(b)), no(a)}, {2, 3, 1}, {o, manager.Bdd_zero(),
                                                                     manager.Bdd_zero()});
  BTree_node<FSM_dec_node>* root = tree.node();
  // Read as: test a; if true, test b, giving output 2 and state 3's alternative, state 2; if a is
  // false, go to state 1. A leaf lists its action codes and then its next state in angle brackets.
  EXPECT_EQ(oc_text(tree), "0 (1 (2 <2>) (<3>)) (<1>)");
  EXPECT_EQ(readable_text(tree),
            netfold_test::read_file(std::string(FSM_GOLDEN_DIR) + "/tree_example.txt"));
  EXPECT_EQ(tree.node(), root) << "the printers bring the cursor back";
  EXPECT_EQ(tree.item_value().variable_index, 0);
  EXPECT_EQ(root->left->item.variable_index, -1) << "b is not tested where a is 0";
}

TEST_F(DecisionTree, ReadableTextIsIndentedByTheDepth) {
  // A depth of 1 shifts the whole text by two spaces, and the leaves inside the parentheses by two
  // more.
  BTree<FSM_dec_node>& tree = build(1, {0}, {a, no(a)}, {2, 1}, {o, manager.Bdd_zero()});
  EXPECT_EQ(readable_text(tree, 1),
            "  if a then\n  (\n    emit o goto 2\n  )\n  else\n  (\n    goto 1\n  )");
}

TEST_F(DecisionTree, SmallTreesPrintAsSpecifiedLeavesAndTests) {
  struct Case {
    const char* what;
    // The order lists variable indexes to test, first to last; a variable on which the remaining
    // conditions do not depend produces no node.
    std::list<long> order;
    std::vector<bdd> conditions;
    std::vector<int> post_states;
    std::vector<bdd> actions;
    const char* oc;
    const char* readable;
  };
  const bdd zero = manager.Bdd_zero(), one = manager.Bdd_one();
  // Where no transition applies, the leaf keeps the default next state 0 and no actions, hence
  // "<0>" both without transitions and with a single false condition. In the OC form only positive
  // outputs get a code, so not b and o prints just 2.
  const Case cases[] = {
      {"no transition", {0, 1}, {}, {}, {}, "<0>", "goto 0"},
      {"one transition that is always taken", {0, 1}, {one}, {5}, {o}, "2 <5>", "emit o goto 5"},
      {"a variable no condition depends on is skipped",
       {1, 0},
       {a, no(a)},
       {2, 1},
       {zero, zero},
       "0 (<2>) (<1>)",
       "if a then\n(\n  goto 2\n)\nelse\n(\n  goto 1\n)"},
      {"negated outputs are named in the text but get no action code",
       {},
       {one},
       {2},
       {all(no(b), o)},
       "2 <2>",
       "emit not b, o goto 2"},
      {"false conditions lead nowhere", {0}, {zero}, {3}, {o}, "<0>", "goto 0"},
      {"constant true actions name no output", {}, {one}, {5}, {one}, "<5>", "goto 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BTree<FSM_dec_node>& tree = build(1, c.order, c.conditions, c.post_states, c.actions);
    EXPECT_EQ(oc_text(tree), c.oc);
    EXPECT_EQ(readable_text(tree), c.readable);
  }
}

TEST_F(DecisionTree, OverlappingConditionsAreReportedAndTheLastOneWins) {
  const bdd one = manager.Bdd_one();
  testing::internal::CaptureStderr();
  BTree<FSM_dec_node>& tree =
      build(7, {0}, {one, manager.Bdd_zero(), one, one}, {4, 9, 5, 6}, {o, o, o, b});
  const std::string report = testing::internal::GetCapturedStderr();
  // Each message compares a transition with the one currently holding the leaf: 5 replaces 4, then
  // 6 replaces 5. The transition to 9 has a false condition, so it neither takes the leaf nor
  // causes a message.
  EXPECT_EQ(report,
            "ERREUR DANS 'decision_tree_construction:\n"
            "   BDDS NON DISJONCTIFS !\n"
            "transition (7,5) vis a vis de la transition (7,4)\n\n"
            "ERREUR DANS 'decision_tree_construction:\n"
            "   BDDS NON DISJONCTIFS !\n"
            "transition (7,6) vis a vis de la transition (7,5)\n\n");
  EXPECT_EQ(tree.item_value().post_state, 6);
  EXPECT_EQ(tree.item_value().actions, b);
}

TEST_F(DecisionTree, OverlapIsFoundInsideATestedBranch) {
  testing::internal::CaptureStderr();
  BTree<FSM_dec_node>& tree = build(2, {0}, {a, manager.Bdd_one(), no(a)}, {3, 4, 5},
                                    {o, o, o});
  const std::string report = testing::internal::GetCapturedStderr();
  // The condition that is always true overlaps both branches. Where a is true, 4 replaces 3; where
  // a is false, 5 replaces 4. The messages come in that order, so the true branch is built first.
  EXPECT_EQ(report,
            "ERREUR DANS 'decision_tree_construction:\n   BDDS NON DISJONCTIFS !\n"
            "transition (2,4) vis a vis de la transition (2,3)\n\n"
            "ERREUR DANS 'decision_tree_construction:\n   BDDS NON DISJONCTIFS !\n"
            "transition (2,5) vis a vis de la transition (2,4)\n\n");
  EXPECT_EQ(oc_text(tree), "0 (2 <4>) (2 <5>)");
}

TEST_F(DecisionTree, OcPrinterReportsEveryNodeWithoutActions) {
  // No condition covers a being false, so that leaf keeps an empty handle as its actions. This
  // differs from the constant false given to the transition to 3, which is a real function and
  // prints without a warning.
  BTree<FSM_dec_node>& tree = build(1, {0, 1}, {all(a, b), all(a, no(b))}, {2, 3},
                                    {o, manager.Bdd_zero()});
  const std::string warning =
      "Warning: bddpp_manager::Bdd_node_to_literals() call with a NULL bdd node !\n";
  std::ostringstream out;
  testing::internal::CaptureStderr();
  decision_tree_put_OC5(out, tree, code);
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.str(), "0 (1 (2 <2>) (<3>)) (<0>)");
  // Two inner nodes and the leaf that no transition reaches; the leaf whose
  // actions are false is silent.
  EXPECT_EQ(report, warning + warning + warning);
}

TEST(DecisionNode, AssignmentDropsActionsWithoutManager) {
  bddpp_manager manager;
  const bdd x = manager.New_var_last("x");
  FSM_dec_node with_manager(&manager, -1, 3, x);
  FSM_dec_node copy;
  // The target starts empty here, so the manager, the next state and the actions must all come
  // from the source.
  copy = with_manager;
  EXPECT_EQ(copy.manager, &manager);
  EXPECT_EQ(copy.post_state, 3);
  EXPECT_EQ(copy.actions, x);

  FSM_dec_node without_manager;
  without_manager.actions = x;
  without_manager.post_state = 8;
  // The target already holds x and a manager. Both must be dropped, although the source has x in
  // its actions: a handle is taken over only together with a manager, while the plain next state
  // is copied regardless.
  copy = without_manager;
  EXPECT_EQ(copy.manager, nullptr);
  EXPECT_EQ(copy.actions, bdd());
  EXPECT_EQ(copy.post_state, 8);
}

}  // namespace
