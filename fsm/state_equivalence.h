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
//
// The unions cost BDD operations, and most of them are made while the
// classes are few and large. So the rounds first compare weighted counts of
// the unions, sums of the counts of the conditions, which build no BDD
// and split only states that differ (a state's counts are compared by a
// hash of them, so that these rounds keep no more than a word per state);
// the unions themselves are compared once the counts split no more, and
// split what the counts or their hashes could not.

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
/// The same classes, found with `variable_weights` (by variable index) for
/// the weighted counts that split the states before their conditions are
/// compared: any weights give the same classes, only sooner or later.
state_partition equivalent_states(explored_transitions& explored, const std::vector<std::uint64_t>& variable_weights);

/// The bytes the refinement of equivalent_states and the minimal automaton
/// take at most beyond the kept transitions themselves, for `transitions`
/// transitions of `states` states: per transition 4 for the lists of
/// predecessors and 12 for the exact signatures of one round, per state
/// some 128 for the classes and the bookkeeping.
constexpr std::uint64_t refinement_bytes_per_transition = 16;
constexpr std::uint64_t refinement_bytes_per_state = 128;
inline std::uint64_t refinement_bytes(std::uint64_t transitions, std::uint64_t states) {
  return transitions * refinement_bytes_per_transition + states * refinement_bytes_per_state;
}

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
