/*
 * Builds small automata for the tests and replays on them the search for reachable states. A
 * circuit declares its signals, takes equations through define, and turns both into one sorted
 * automaton in build, so the equations have to come first. The exploration and the check of
 * conditions then work on vectors with one entry per variable, where 0 and 1 are values and 2
 * means free. The exploration gets the input conditions of a state from conditions_of and
 * evaluates one step for each.
 */
#include "circuits.h"

#include <gtest/gtest.h>

#include "util/list_helpers.h"

#include <map>
#include <sstream>

namespace netfold_test {

circuit::circuit(const std::vector<latch>& latches, std::set<std::string> inputs,
                 std::set<std::string> outputs, std::set<std::string> locals) {
  std::list<std::string> current_names;
  std::list<std::string> next_names;
  for (const latch& l : latches) {
    current_names.push_back(l.current);
    next_names.push_back(l.next);
    initial_values.push_back(l.initial);
  }
  declaration = new b_autom_dec(current_names, next_names, inputs, outputs, locals);
}

circuit::~circuit() {
  if (automaton != nullptr) {
    delete automaton;
    // The automaton has taken over the names and the forest.
  }
  delete declaration;
}

bdd circuit::var(const std::string& name) {
  EXPECT_GE(manager()->Index_var_by_name(name), 0) << name;
  return manager()->Bdd_var_by_name(name);
}

void circuit::define(const std::string& name, const bdd& f) {
  new Bddexpression(name, wood(), var(name), f, 0, 0);
}

b_automaton& circuit::build() {
  // Later calls return the same automaton and leave loops as the first sort set it.
  if (automaton == nullptr) {
    automaton = new b_automaton(declaration, initial_values.data(), manager()->Bdd_one(),
                                manager()->Bdd_zero());
    loops = automaton->sort();
  }
  return *automaton;
}

bdd circuit::state_cube(const std::vector<int>& values) {
  // Latches are the first variables, so the values {1, 0} among five variables become 1 0 2 2 2.
  std::vector<int> literals(manager()->nb_vars, 2);
  for (std::size_t i = 0; i < values.size(); ++i) literals[i] = values[i];
  return manager()->Literals_to_bdd(literals.data());
}

std::list<bdd> conditions_of(b_automaton& automaton, const bdd& state, std::string* trace) {
  // Googletest allows one stderr capture at a time, so a caller must not have its own capture open
  // here.
  testing::internal::CaptureStderr();
  std::list<bdd> conditions = automaton.old_sensibilite_entrees(state);
  std::string text = testing::internal::GetCapturedStderr();
  if (trace != nullptr) *trace = text;
  return conditions;
}

exploration explore(b_automaton& automaton) {
  bddpp_manager* manager = automaton.manager_associe();
  const long count = manager->nb_vars;
  std::vector<int> literals(count, 2);
  std::vector<int> result(count, 2);
  exploration found;
  automaton.etat_init(literals.data());
  found.states.push_back(manager->Literals_to_bdd(literals.data()));
  std::list<bdd> known(found.states.begin(), found.states.end());
  // An index and not an iterator: states grows inside the loop, and a push_back may move its
  // elements, which is also why state is a copy.
  for (std::size_t next_to_expand = 0; next_to_expand < found.states.size(); ++next_to_expand) {
    bdd state = found.states[next_to_expand];
    std::vector<int> state_literals(count, 2);
    // A state that is constantly true, as without latches, has no literals to read; its entries
    // stay 2.
    if (!manager->Bdd_is_tautology(state)) manager->Bdd_to_literals(state, state_literals.data());
    automaton.set_evaluation_base(state_literals.data());
    for (const bdd& condition : conditions_of(automaton, state)) {
      manager->Bdd_to_literals(manager->Bdd_and(condition, state), literals.data());
      if (automaton.evaluation_from_base(literals.data(), 0, result.data()) == 0) {
        found.evaluation_failed = true;
        return found;
      }
      // The evaluation leaves the next state in the current-state entries, which come first, so
      // cutting the result to these gives a cube comparable with the known states.
      bdd next = manager->Bdd_keep_first_variables(manager->Literals_to_bdd(result.data()),
                                                   automaton.nb_state_vars());
      // item_where gives a position from 1, or 0 when the item is absent. known and states are
      // extended together, so that position is also the state's number.
      if (item_where(known, next) == 0) {
        known.push_back(next);
        found.states.push_back(next);
      }
      found.transitions.push_back({item_where(known, state), item_where(known, next), condition, result});
    }
  }
  return found;
}

std::string check_conditions(b_automaton& automaton, const bdd& state,
                             const std::list<bdd>& conditions) {
  bddpp_manager* manager = automaton.manager_associe();
  std::ostringstream problems;
  std::vector<bdd> all(conditions.begin(), conditions.end());
  bdd covered = manager->Bdd_zero();
  for (std::size_t i = 0; i < all.size(); ++i) {
    covered = manager->Bdd_or(covered, all[i]);
    if (manager->Bdd_is_tautology(all[i], 0)) problems << "condition " << i << " is empty; ";
    for (std::size_t j = i + 1; j < all.size(); ++j)
      if (!manager->Bdds_excl(all[i], all[j])) problems << "conditions " << i << " and " << j << " overlap; ";
  }
  if (!manager->Bdd_is_tautology(covered, 1)) problems << "the conditions do not cover every input; ";

  const long count = manager->nb_vars;
  const int S = automaton.nb_state_vars();
  const int I = automaton.nb_inputs();
  std::vector<int> state_literals(count, 2);
  if (!manager->Bdd_is_tautology(state)) manager->Bdd_to_literals(state, state_literals.data());
  Bddexpressionwood* wood = automaton.wood;
  std::map<std::size_t, std::vector<int>> value_on_condition;
  for (long vector = 0; vector < (1L << I); ++vector) {
    std::vector<int> in(state_literals);
    // Inputs follow the current and next-state variables: with two latches they start at index 4,
    // and vector 5 sets inputs 0 and 2.
    for (int k = 0; k < I; ++k) in[2 * S + k] = (vector >> k) & 1;
    std::size_t containing = all.size();
    for (std::size_t i = 0; i < all.size(); ++i)
      if (manager->Bdd_eval_for_literal(all[i], in.data()) == 1) containing = i;
    if (containing == all.size()) continue;  // reported as not covered above
    std::vector<int> out(count, 2);
    if (automaton.evaluation_etat_suivant(in.data(), 0, out.data()) == 0) {
      problems << "input vector " << vector << " cannot be evaluated; ";
      continue;
    }
    std::vector<int> values;
    // Inputs are left out because they differ between vectors of one condition. The first vector
    // met in a condition sets the values that later ones must match.
    for (long index : wood->defined) values.push_back(out[index]);
    auto known = value_on_condition.find(containing);
    if (known == value_on_condition.end())
      value_on_condition[containing] = values;
    else if (known->second != values)
      problems << "an equation changes value inside condition " << containing << "; ";
  }
  return problems.str();
}

}  // namespace netfold_test
