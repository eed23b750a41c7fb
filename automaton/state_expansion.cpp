#include "automaton/state_expansion.h"

#include "automaton/b_automaton.h"
#include "automaton/compact_classes.h"
#include "bdd/collector.h"
#include "expr/Bddexpression.h"

#include <algorithm>
#include <utility>

namespace {

// The literals of a state under a condition. When both are the constant true
// (a circuit without latches whose equations are all constant) every entry
// is free, which is what the cube "true" means.
void literals_of(bddpp_manager& manager, const bdd& state_and_condition, std::vector<int>& vector) {
  if (state_and_condition == manager.Bdd_one()) {
    std::fill(vector.begin(), vector.end(), 2);
    return;
  }
  manager.Bdd_to_literals(state_and_condition, vector.data());
}

// literals_of(condition . state) without building the conjunction, when the
// condition is a cube on other variables than the state's: the conjunction is
// then the cube of both lists of literals. False, writing nothing, otherwise.
bool literals_side_by_side(bddpp_manager& manager, const bdd& condition,
                           const std::vector<int>& state_literals, std::vector<int>& vector) {
  if (condition == manager.Bdd_zero() || !manager.Bdd_is_cube(condition)) return false;
  const std::vector<std::pair<long, int>> literals = cube_literal_list(condition);
  for (const auto& literal : literals)
    if (state_literals[literal.first] != 2) return false;
  std::copy(state_literals.begin(), state_literals.begin() + vector.size(), vector.begin());
  for (const auto& literal : literals) vector[literal.first] = literal.second;
  return true;
}

std::size_t evaluation_vector_length(b_automaton& automaton) {
  return static_cast<std::size_t>(automaton.nb_inputs() + 2 * automaton.nb_state_vars() + automaton.nb_outputs() +
                                  automaton.nb_locals());
}

}  // namespace

std::vector<long> output_indices_of(b_automaton& automaton) {
  std::vector<long> indices;
  for (int k = 0; k < automaton.nb_outputs(); ++k)
    indices.push_back(automaton.manager_associe()->Index_var_by_name(automaton.nom_output(k)));
  return indices;
}

state_expansion::state_expansion(b_automaton& automaton, exploration_mode mode, bdd_collector& collector,
                                 std::function<void(bdd_collector&)> keep_caller)
    : automaton(automaton),
      manager(*automaton.manager_associe()),
      mode(mode),
      collector(collector),
      keep_caller(std::move(keep_caller)),
      current(evaluation_vector_length(automaton), 2),
      result(current.size(), 2),
      state_cube_literals(std::max<std::size_t>(current.size(), manager.nb_vars), 2),
      state_literals(state_cube_literals.size(), 2) {
  if (mode == exploration_mode::compact) {
    classes = std::make_unique<compact_classes>(automaton);
    output_indices = output_indices_of(automaton);
    class_outputs.resize(output_indices.size());
    return;
  }
  // A single state can split its inputs into hundreds of thousands of
  // conditions: the split collects too, keeping what the expansion and
  // its caller hold.
  automaton.collect_during_splits(&collector, [this](bdd_collector& kept) {
    kept.keep(expanding);
    if (this->keep_caller) this->keep_caller(kept);
  });
}

state_expansion::~state_expansion() {
  if (mode == exploration_mode::input_split) automaton.collect_during_splits(nullptr, nullptr);
}

// A forest without any equation (no output, latch or table) fails every
// evaluation of the input split; the compact mode fails with it rather
// than write an automaton that the default run refuses.
bool state_expansion::ready() const {
  return classes == nullptr || (classes->ready() && !automaton.wood->defined.empty());
}

bool state_expansion::expand(const int* latch_values, const transition_receiver& receive) {
  if (mode == exploration_mode::compact) {
    expand_by_compact_classes(latch_values, receive);
    return true;
  }
  return expand_by_input_split(latch_values, receive);
}

void state_expansion::keep(bdd_collector& kept) const {
  kept.keep(expanding);
  if (split_conditions != nullptr)
    for (const bdd& condition : *split_conditions) kept.keep(condition);
  if (classes != nullptr) classes->keep(kept);
}

void state_expansion::collect() {
  keep(collector);
  if (keep_caller) keep_caller(collector);
  collector.collect();
}

bool state_expansion::expand_by_input_split(const int* latch_values, const transition_receiver& receive) {
  std::copy(latch_values, latch_values + automaton.nb_state_vars(), state_cube_literals.begin());
  expanding = manager.Literals_to_bdd(state_cube_literals.data());
  const std::list<bdd> conditions = automaton.old_sensibilite_entrees(expanding);
  const bool expanded = add_split_transitions(expanding, conditions, receive);
  expanding = bdd();
  return expanded;
}

// One transition per condition of the split, each condition's values found
// by one evaluation.
bool state_expansion::add_split_transitions(const bdd& state, const std::list<bdd>& conditions,
                                            const transition_receiver& receive) {
  literals_of(manager, state, state_literals);
  automaton.set_evaluation_base(state_literals.data());
  split_conditions = &conditions;
  struct forget_conditions {
    const std::list<bdd>*& held;
    ~forget_conditions() { held = nullptr; }
  } forget{split_conditions};
  for (const bdd& condition : conditions) {
    if (collector.due()) collect();
    if (!literals_side_by_side(manager, condition, state_literals, current))
      literals_of(manager, manager.Bdd_and(condition, state), current);
    if (automaton.evaluation_from_base(current.data(), failure_report, result.data()) == 0) return false;
    receive(condition, result);
  }
  return true;
}

void state_expansion::expand_by_compact_classes(const int* latch_values, const transition_receiver& receive) {
  const std::size_t count = classes->find_classes_of_state(latch_values);
  if (condition_preview) {
    previewed.clear();
    for (std::size_t k = 0; k < count; ++k) previewed.push_back(classes->condition_of_class(k));
    condition_preview(previewed);
    previewed.clear();
  }
  for (std::size_t k = 0; k < count; ++k) {
    classes->values_of_class(k, result.data(), class_outputs.data());
    for (std::size_t j = 0; j < output_indices.size(); ++j) result[output_indices[j]] = class_outputs[j];
    receive(classes->condition_of_class(k), result);
  }
}
