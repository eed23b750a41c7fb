#ifndef NETFOLD_FSM_STATE_EQUIVALENCE_H
#define NETFOLD_FSM_STATE_EQUIVALENCE_H

// The states of an explored automaton that no input sequence tells apart,
// by partition refinement. A state's signature is, for each pair (outputs,
// class of the next state), the union of the conditions of its transitions
// that go there: the conditions are BDDs of one manager, so a union is one
// node and equal signatures are equal words. Each round splits the classes
// whose states' signatures differ; only the states with a successor that
// changed class in the previous round can have a new signature, so only
// they are looked at again. Rounds go on until one splits no class.

#include "fsm/explored_transitions.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct state_partition {
  /// The class of each state by its number, entry 0 unused.
  std::vector<std::uint32_t> class_of;
  std::uint32_t classes = 0;
  /// The rounds of refinement made, the last one splitting nothing.
  int rounds = 0;
};

/// The classes of the states of `explored`, each made of the states that
/// give the same outputs for every input sequence.
state_partition equivalent_states(explored_transitions& explored);

/// One transition of a state seen through a partition: the class reached,
/// the union of the conditions that reach it with the outputs.
struct class_transition {
  std::uint32_t next_class;
  std::uint32_t outputs;
  std::uint32_t condition;
};

/// The transitions of `state` merged per (outputs, class of the next
/// state) under `class_of`, ordered by outputs, then class, into `merged`.
void merged_transitions(explored_transitions& explored, std::size_t state,
                        const std::vector<std::uint32_t>& class_of, std::vector<class_transition>& merged);

#endif
