#include "fsm/automaton_writer.h"

#include "bdd/collector.h"
#include "fsm/internal/tree_shape.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace {

// The variables tested by a state's tree, by decreasing number of conditions
// they occur in, the lower index first on a tie. `counters` has one entry per
// variable, is all zero on entry and is left all zero; only the entries of
// variables that occur are touched, so the cost follows the state's
// transitions, not the manager's variable count.
std::list<long> state_variable_order(bddpp_manager& manager, const std::vector<bdd>& conditions,
                                     std::vector<int>& counters) {
  std::vector<long> present;
  for (const bdd& condition : conditions) {
    for (long index : manager.set_of_index_depend_on(condition)) {
      if (index < 0 || index >= static_cast<long>(counters.size())) continue;
      if (counters[index]++ == 0) present.push_back(index);
    }
  }
  std::sort(present.begin(), present.end(), [&](long a, long b) {
    if (counters[a] != counters[b]) return counters[a] > counters[b];
    return a < b;
  });
  for (long index : present) counters[index] = 0;
  return std::list<long>(present.begin(), present.end());
}

}  // namespace

// The key of a state's conditions, when all of them are handles of the
// builder's manager: the nodes identify the functions only until the next
// collection, when the shapes are forgotten.
struct decision_tree_builder::shapes {
  using key = std::vector<std::pair<const bdd_node*, int>>;
  std::map<key, decision_tree_shape> by_conditions;
  // What the shapes known take; they are forgotten beyond a bound.
  std::size_t known_bytes = 0;
  std::uint64_t collections = 0;
  std::vector<int> counters;
  std::vector<bdd> conditions, actions;
  std::vector<int> post_states;
  key conditions_key;
  // The shape of the last state that had none of the memo.
  decision_tree_shape unshared;
};

decision_tree_builder::decision_tree_builder(bddpp_manager* manager)
    : manager(manager), known(std::make_unique<shapes>()) {
  if (manager != nullptr) known->collections = bdd_collections_of(manager);
}

decision_tree_builder::~decision_tree_builder() = default;

// The shape of the state whose conditions are in `s.conditions`; a shape
// of the builder's memo when they are all handles of its manager, else the
// one in `s.unshared`.
const decision_tree_shape& decision_tree_builder::shape_of_conditions() {
  shapes& s = *known;
  if (manager != nullptr && bdd_collections_of(manager) != s.collections) forget_shapes();
  bool shared = manager != nullptr;
  s.conditions_key.clear();
  for (const bdd& condition : s.conditions) {
    if (!shared) break;
    shared = condition.node() != nullptr && condition.manager_ref() == manager;
    s.conditions_key.emplace_back(condition.node(), condition.link_type());
  }
  auto found = shared ? s.by_conditions.find(s.conditions_key) : s.by_conditions.end();
  if (found != s.by_conditions.end()) return found->second;
  std::list<long> order;
  if (manager != nullptr) {
    s.counters.resize(static_cast<std::size_t>(manager->nb_vars), 0);
    order = state_variable_order(*manager, s.conditions, s.counters);
  }
  decision_tree_shape shape =
      decision_tree_shape_of(order, manager, static_cast<int>(s.conditions.size()), s.conditions.data());
  if (!shared) return s.unshared = std::move(shape);
  constexpr std::size_t most_bytes_known = std::size_t(64) << 20;
  const std::size_t bytes = s.conditions.size() * sizeof(shapes::key::value_type) +
                            shape.nodes.size() * sizeof(decision_tree_shape::node) +
                            shape.true_transitions.size() * sizeof(int);
  if (s.known_bytes + bytes > most_bytes_known) forget_shapes();
  s.known_bytes += bytes;
  return s.by_conditions.emplace(s.conditions_key, std::move(shape)).first->second;
}

void decision_tree_builder::forget_shapes() {
  shapes& s = *known;
  s.by_conditions.clear();
  s.known_bytes = 0;
  s.collections = manager != nullptr ? bdd_collections_of(manager) : 0;
}

void decision_tree_builder::keep(bdd_collector& collector) {
  if (manager == nullptr) return;
  for (const auto& shape : known->by_conditions)
    for (const auto& [node, link] : shape.first) collector.keep(bdd(manager, link, const_cast<bdd_node*>(node)));
  // The collection about to come leaves the shapes' keys valid.
  known->collections = bdd_collections_of(manager) + 1;
}

void decision_tree_builder::take_transitions(const FSM_transition* const* transitions, std::size_t count) {
  shapes& s = *known;
  s.conditions.clear();
  s.post_states.clear();
  s.actions.clear();
  for (std::size_t t = 0; t < count; ++t) {
    s.conditions.push_back(transitions[t]->expression_trans);
    s.post_states.push_back(transitions[t]->post_state);
    s.actions.push_back(transitions[t]->actions);
  }
}

BTree<FSM_dec_node>* decision_tree_builder::tree_of(int state, const FSM_transition* const* transitions,
                                                    std::size_t count) {
  take_transitions(transitions, count);
  const decision_tree_shape& shape = shape_of_conditions();
  return decision_tree_of_shape(shape, state, manager, known->post_states.data(), known->actions.data());
}

void decision_tree_builder::append_shape_bytes(const std::vector<bdd>& conditions, std::string& bytes) {
  known->conditions = conditions;
  ::append_shape_bytes(shape_of_conditions(), bytes);
}

BTree<FSM_dec_node>* decision_tree_builder::tree_of_shape_bytes(int state, const FSM_transition* const* transitions,
                                                                std::size_t count, std::string_view shape_bytes) {
  const long variables = manager != nullptr ? manager->nb_vars : 0;
  if (!read_shape_bytes(shape_bytes, count, variables, known->unshared)) return nullptr;
  take_transitions(transitions, count);
  return decision_tree_of_shape(known->unshared, state, manager, known->post_states.data(), known->actions.data());
}

void delete_decision_tree(BTree<FSM_dec_node>* tree) {
  if (tree == nullptr) return;
  BTree_node<FSM_dec_node>* root = tree->node();
  while (root != nullptr && root->father != nullptr) root = root->father;
  delete root;
  delete tree;
}
