/*
 * Substitutes the known latch values and the reset level into each next-state function: a constant
 * result is the latch's value after the edge, and any other is reported with the variables still
 * in it.
 */
#include "automaton/reset_state.h"

#include "automaton/b_automaton.h"
#include "automaton/compact_classes.h"
#include "bdd/bddpp.h"

namespace {

// The names of the variables `f` depends on, in index order: latches first,
// then inputs.
std::vector<std::string> names_of_support(bddpp_manager& manager, const bdd& f) {
  std::vector<std::string> names;
  for (long index : manager.set_of_index_depend_on(f)) names.push_back(manager.Name_var_by_index(index));
  return names;
}

}  // namespace

reset_outcome state_after_reset(b_automaton& automaton, const compact_classes& classes, int reset_input,
                                int reset_value) {
  bddpp_manager& manager = *automaton.manager_associe();
  const int latch_count = automaton.nb_state_vars();
  // Known latches and the reset input fixed, everything else free.
  std::vector<int> literals(manager.nb_vars, 2);
  // Latch i is variable i, and an unknown initial value is already 2, the mark for a free
  // variable, so values are copied unchanged.
  for (int i = 0; i < latch_count; ++i) literals[i] = automaton.initial_values[i];
  literals[manager.Index_var_by_name(automaton.nom_input(reset_input))] = reset_value;

  reset_outcome outcome;
  for (int i = 0; i < latch_count; ++i) {
    const bdd after = manager.Bdd_cofactor_on_support(classes.next_state_function(i), literals.data());
    // True for either constant; the call with 1 tells which. With reset at 1, !reset . d gives 0;
    // at 0 it leaves d, recorded as 2.
    if (manager.Bdd_is_tautology(after)) {
      outcome.values.push_back(manager.Bdd_is_tautology(after, 1) ? 1 : 0);
      continue;
    }
    outcome.values.push_back(2);
    outcome.unreset.push_back({automaton.state_names[i], names_of_support(manager, after)});
  }
  return outcome;
}
