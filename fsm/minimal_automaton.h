#ifndef NETFOLD_FSM_MINIMAL_AUTOMATON_H
#define NETFOLD_FSM_MINIMAL_AUTOMATON_H

// The minimal automaton of an explored one: one state per class of states
// no input sequence tells apart, numbered breadth first from the initial
// state's class as the compact exploration numbers states. Each state has
// one transition per (next state, outputs), its condition the union of the
// conditions merged into it, ordered by the smallest input vector of the
// condition. The states come one at a time, so that the writers take each
// as it is made.

#include "fsm/automaton_writer.h"
#include "fsm/explored_transitions.h"
#include "fsm/state_equivalence.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class minimal_automaton {
 public:
  /// The explored states shown for each state of the minimal automaton.
  static constexpr std::size_t shown_members = 3;

  /// The minimal automaton of `explored` under its classes `partition`;
  /// both outlive it.
  minimal_automaton(explored_transitions& explored, const state_partition& partition);

  /// The number of states.
  std::uint32_t states() const { return partition.classes; }

  /// The transitions of the state after the last one given (1 first), the
  /// next states as numbers of the minimal automaton, in `transitions`;
  /// false when every state was given.
  bool next_state(int& state, std::vector<class_transition>& transitions);

  /// The explored states that `state`, already given, stands for.
  merged_states members_of(int state) const;

 private:
  /// Orders transitions of disjoint conditions by the smallest input
  /// vector of each: variables in index order, the first the most
  /// significant, 0 before 1.
  void order_by_first_vector(std::vector<class_transition>& transitions);
  /// The number of `class_number`, given it when it has none yet.
  std::uint32_t number_of_class(std::uint32_t class_number);

  explored_transitions& explored;
  const state_partition& partition;
  // Per class: its number in the minimal automaton (0 for none yet), its
  // state count and its first states, shown_members slots each (0 unused).
  std::vector<std::uint32_t> class_numbers;
  std::vector<std::size_t> member_counts;
  std::vector<std::uint32_t> first_members;
  // The classes by number, and how many were given.
  std::vector<std::uint32_t> classes_by_number;
  std::size_t given = 0;
  // The ordering's room, kept from state to state: the variables at 1 of
  // the smallest vector of each condition, side by side, and each
  // transition with the range of its own.
  struct keyed_transition {
    std::size_t first_one, end_one;
    class_transition transition;
  };
  std::vector<std::uint32_t> ones;
  std::vector<keyed_transition> keyed;
};

#endif
