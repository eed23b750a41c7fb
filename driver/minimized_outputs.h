#ifndef NETFOLD_DRIVER_MINIMIZED_OUTPUTS_H
#define NETFOLD_DRIVER_MINIMIZED_OUTPUTS_H

#include "driver/streaming_outputs.h"
#include "fsm/explored_transitions.h"
#include "fsm/minimal_automaton.h"
#include "fsm/state_equivalence.h"

#include <memory>
#include <vector>

/// The minimal automaton in place of the explored one (-minimize): the
/// explored transitions are kept as the exploration hands them over, then
/// the states no input sequence tells apart are merged and the minimal
/// automaton goes to the writers state by state.
class minimized_outputs {
 public:
  /// For an exploration in the manager `exploration`, which holds every
  /// variable already.
  explicit minimized_outputs(bddpp_manager* exploration);

  /// Keeps the transitions of the next explored state (1 first).
  void add_state(const std::vector<FSM_transition>& transitions);

  /// Gives every state of the minimal automaton to `outputs`, printing on
  /// standard output how many states it has; returns 1 + its greatest
  /// state number.
  int write_to(streaming_outputs& outputs);

  /// The explored states each written state stands for; valid as long as
  /// this object, once write_to has run.
  merged_states members_of(int state) const { return minimal->members_of(state); }

 private:
  bddpp_manager* exploration;
  explored_transitions explored;
  state_partition partition;
  std::unique_ptr<minimal_automaton> minimal;
};

#endif
