// The shape of a state's decision tree made in one manager and filled in
// another, as a worker's shapes are by the run's thread: the same tree,
// the same messages; bytes that are no shape of a tree are refused.

#include "bdd/collector.h"
#include "fsm/automaton_writer.h"
#include "fsm/FSM.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// A manager of the variables a, b and o, and transitions of one state in it.
struct state_in_manager {
  bddpp_manager manager;
  bdd a = manager.New_var_last("a");
  bdd b = manager.New_var_last("b");
  bdd o = manager.New_var_last("o");
  std::vector<FSM_transition> transitions;
  std::vector<const FSM_transition*> pointers;

  // Conditions as made by `make` from a and b, to next states 2, 3, ...
  template <typename Conditions>
  void add(Conditions make) {
    std::vector<bdd> conditions = make(manager, a, b);
    for (std::size_t t = 0; t < conditions.size(); ++t)
      transitions.emplace_back(&manager, 1, static_cast<int>(t) + 2, conditions[t],
                               t % 2 == 0 ? o : manager.Bdd_zero());
    for (const FSM_transition& transition : transitions) pointers.push_back(&transition);
  }
  std::vector<bdd> conditions() const {
    std::vector<bdd> made;
    for (const FSM_transition& transition : transitions) made.push_back(transition.expression_trans);
    return made;
  }
};

// The OC text of `tree`, and what making it wrote to standard error.
std::string oc_text_of(BTree<FSM_dec_node>* tree) {
  long code[3] = {0, 1, 2};
  std::ostringstream out;
  testing::internal::CaptureStderr();
  decision_tree_put_OC5(out, *tree, code);
  testing::internal::GetCapturedStderr();
  delete_decision_tree(tree);
  return out.str();
}

using conditions_of = std::vector<bdd> (*)(bddpp_manager&, const bdd&, const bdd&);

TEST(TreeShapeBytes, AShapeFilledInAnotherManagerIsTheTreeMadeThere) {
  const struct {
    const char* what;
    conditions_of make;
  } cases[] = {
      {"one test", [](bddpp_manager& m, const bdd& a, const bdd&) { return std::vector<bdd>{a, m.Bdd_not(a)}; }},
      {"tests on both variables",
       [](bddpp_manager& m, const bdd& a, const bdd& b) {
         return std::vector<bdd>{m.Bdd_and(a, b), m.Bdd_and(a, m.Bdd_not(b)), m.Bdd_not(a)};
       }},
      {"overlapping conditions, reported",
       [](bddpp_manager& m, const bdd& a, const bdd&) { return std::vector<bdd>{a, m.Bdd_one(), m.Bdd_not(a)}; }},
      {"no test", [](bddpp_manager& m, const bdd&, const bdd&) { return std::vector<bdd>{m.Bdd_one()}; }},
  };
  for (const auto& c : cases) {
    state_in_manager worker, run;
    worker.add(c.make);
    run.add(c.make);
    std::string shape;
    decision_tree_builder(&worker.manager).append_shape_bytes(worker.conditions(), shape);
    decision_tree_builder filling(&run.manager), building(&run.manager);
    testing::internal::CaptureStderr();
    BTree<FSM_dec_node>* filled = filling.tree_of_shape_bytes(1, run.pointers.data(), run.pointers.size(), shape);
    const std::string filled_messages = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    BTree<FSM_dec_node>* built = building.tree_of(1, run.pointers.data(), run.pointers.size());
    const std::string built_messages = testing::internal::GetCapturedStderr();
    ASSERT_NE(filled, nullptr) << c.what;
    EXPECT_EQ(oc_text_of(filled), oc_text_of(built)) << c.what;
    EXPECT_EQ(filled_messages, built_messages) << c.what;
  }
}

// A builder asked to keep its shapes through a collection still gives the
// tree a new builder makes, for the states it knew and for others made
// after the collection in nodes it freed.
TEST(TreeShapeBytes, ShapesKeptThroughACollectionStillFitTheirConditions) {
  state_in_manager state;
  state.add([](bddpp_manager& m, const bdd& a, const bdd& b) {
    return std::vector<bdd>{m.Bdd_and(a, b), m.Bdd_and(a, m.Bdd_not(b)), m.Bdd_not(a)};
  });
  decision_tree_builder trees(&state.manager);
  const std::string before = oc_text_of(trees.tree_of(1, state.pointers.data(), state.pointers.size()));
  // Nodes that the collection frees.
  static_cast<void>(state.manager.Bdd_or(state.manager.Bdd_and(state.a, state.o), state.b));
  bdd_collector collector(&state.manager);
  for (const FSM_transition& transition : state.transitions) {
    collector.keep(transition.expression_trans);
    collector.keep(transition.actions);
  }
  trees.keep(collector);
  collector.collect();
  EXPECT_EQ(oc_text_of(trees.tree_of(1, state.pointers.data(), state.pointers.size())), before);
  // Conditions of another state, made in nodes the collection may have
  // freed, which the shapes kept must not be taken for.
  const bdd either = state.manager.Bdd_or(state.a, state.b);
  std::vector<FSM_transition> other{FSM_transition(&state.manager, 1, 2, either, state.o),
                                    FSM_transition(&state.manager, 1, 3, state.manager.Bdd_not(either), state.o)};
  const FSM_transition* other_pointers[] = {&other[0], &other[1]};
  decision_tree_builder fresh(&state.manager);
  EXPECT_EQ(oc_text_of(trees.tree_of(1, other_pointers, 2)), oc_text_of(fresh.tree_of(1, other_pointers, 2)));
}

TEST(TreeShapeBytes, BytesThatAreNoShapeOfATreeAreRefused) {
  state_in_manager state;
  state.add([](bddpp_manager& m, const bdd& a, const bdd&) { return std::vector<bdd>{a, m.Bdd_not(a)}; });
  std::string shape;
  decision_tree_builder trees(&state.manager);
  trees.append_shape_bytes(state.conditions(), shape);
  // Three nodes: a tested (index 0 plus one) with children 1 and 2, two
  // leaves each with one true transition from the list; then the list.
  const std::string expected{3, 1, 1, 2, 0, 0, 1, 0, 1, 1, 2, 0, 1};
  ASSERT_EQ(shape, expected);
  auto changed = [&](std::size_t at, char to) {
    std::string bytes = expected;
    bytes[at] = to;
    return bytes;
  };
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut short", expected.substr(0, expected.size() - 1)},
      {"with a byte more", expected + '\0'},
      {"no node", std::string{0, 0}},
      {"a node its own child", changed(2, 0)},
      {"a node the child of two", changed(3, 1)},
      {"a variable the manager does not have", changed(1, 4)},
      {"a transition the state does not have", changed(12, 2)},
      {"a leaf past the list of true transitions", changed(9, 2)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(trees.tree_of_shape_bytes(1, state.pointers.data(), state.pointers.size(), c.bytes), nullptr) << c.what;
}

}  // namespace
