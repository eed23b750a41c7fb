#ifndef NETFOLD_FSM_STATE_REGISTERS_H
#define NETFOLD_FSM_STATE_REGISTERS_H

// The latch values of every explored state, for the writers that show them.
// One bit per latch and state: a million states of a hundred latches take
// some 16 MB, next to the BDD cubes the exploration keeps anyway. An
// exploration hands over the vectors its state set numbered, which are then
// stored nowhere else.

#include "util/packed_latch_vectors.h"

#include <string>
#include <vector>

/// The latch names and, per state number (from 1), one value per latch.
class state_registers {
 public:
  state_registers() = default;
  explicit state_registers(std::vector<std::string> latch_names);
  /// The states of `vectors`, by their numbers, which it takes over; they
  /// hold one bit per name.
  state_registers(std::vector<std::string> latch_names, packed_latch_vectors vectors);

  /// The latch names, in the order of each state's values.
  const std::vector<std::string>& names() const { return names_; }

  /// Records the values of the next state, numbered one more than the last
  /// one recorded: entry i of `values` is latch i's, 1 for set, anything
  /// else for clear.
  void add_state(const int* values) { vectors.append_values(values); }

  /// The number of states recorded.
  int states() const { return static_cast<int>(vectors.size()); }

  /// The values of `state`, one per name; empty when `state` was not
  /// recorded.
  std::vector<bool> values_of(int state) const;

 private:
  std::vector<std::string> names_;
  packed_latch_vectors vectors;
};

#endif
