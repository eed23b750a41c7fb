#ifndef NETFOLD_DRIVER_MINIMIZED_OUTPUTS_H
#define NETFOLD_DRIVER_MINIMIZED_OUTPUTS_H

#include "driver/streaming_outputs.h"
#include "fsm/explored_transitions.h"
#include "fsm/minimal_automaton.h"
#include "fsm/state_equivalence.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

/// The kept transitions and what their minimisation will take are more than
/// the run's memory bound: the run stops before it reaches the bound.
class minimization_beyond_memory : public std::runtime_error {
 public:
  minimization_beyond_memory(std::size_t transitions, std::size_t states, std::uint64_t needed_bytes);
  std::size_t transitions;
  std::size_t states;
  std::uint64_t needed_bytes;
};

/// The minimal automaton in place of the explored one (-minimize): the
/// explored transitions are kept as the exploration hands them over, then
/// the states no input sequence tells apart are merged and the minimal
/// automaton goes to the writers state by state.
class minimized_outputs {
 public:
  /// For an exploration in the manager `exploration`, which holds every
  /// variable already.
  explicit minimized_outputs(bddpp_manager* exploration);

  /// Keeps the transitions of the next explored state (1 first). Throws
  /// minimization_beyond_memory, whenever the transitions kept pass a chunk,
  /// when the process's memory and what the minimisation of these
  /// transitions will take exceed the memory bound in effect.
  void add_state(const std::vector<FSM_transition>& transitions);

  /// Gives every state of the minimal automaton to `outputs`, printing on
  /// standard output how many states it has; returns 1 + its greatest
  /// state number. Throws minimization_beyond_memory, before anything is
  /// given, as add_state does.
  int write_to(streaming_outputs& outputs);

  /// The explored states each written state stands for; valid as long as
  /// this object, once write_to has run.
  merged_states members_of(int state) const { return minimal->members_of(state); }

 private:
  /// Throws minimization_beyond_memory when the minimisation would not fit.
  void check_memory() const;

  bddpp_manager* exploration;
  explored_transitions explored;
  std::size_t next_memory_check = 0;
  state_partition partition;
  std::unique_ptr<minimal_automaton> minimal;
};

#endif
