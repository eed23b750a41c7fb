#ifndef NETFOLD_FSM_STATE_REGISTERS_H
#define NETFOLD_FSM_STATE_REGISTERS_H

// The latch values of every explored state, for the writers that show them.
// One bit per latch and state: a million states of a hundred latches take
// some 16 MB, next to the BDD cubes the exploration keeps anyway.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// The latch names and, per state number (from 1), one value per latch.
class state_registers {
 public:
  state_registers() = default;
  explicit state_registers(std::vector<std::string> latch_names);

  /// The latch names, in the order of each state's values.
  const std::vector<std::string>& names() const { return names_; }

  /// Records the values of the next state, numbered one more than the last
  /// one recorded: entry i of `values` is latch i's, 1 for set, anything
  /// else for clear.
  void add_state(const int* values);

  /// The number of states recorded.
  int states() const { return states_; }

  /// The values of `state`, one per name; empty when `state` was not
  /// recorded.
  std::vector<bool> values_of(int state) const;

 private:
  std::vector<std::string> names_;
  std::size_t words_per_state_ = 0;
  int states_ = 0;
  std::vector<std::uint64_t> bits_;
};

#endif
