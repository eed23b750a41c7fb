#ifndef NETFOLD_AUTOMATON_RESET_STATE_H
#define NETFOLD_AUTOMATON_RESET_STATE_H

// The state a reset puts the latches in: one clock edge with the reset input
// held, from the declared initial values where there are some and from
// unknown values elsewhere, every other input free.

#include <string>
#include <vector>

class b_automaton;
class compact_classes;

/// A latch that the reset leaves without a constant value.
struct unreset_latch {
  std::string latch;
  std::vector<std::string> depends_on;  ///< latches of unknown value and inputs
};

struct reset_outcome {
  /// One value per latch, latch order: 0 or 1, or 2 where `unreset` names it.
  std::vector<int> values;
  std::vector<unreset_latch> unreset;
};

/// The latch values after one edge with input `reset_input` at
/// `reset_value`, starting from `automaton.initial_values` (0, 1, or 2 for
/// unknown). `classes` holds the automaton's next-state functions and must
/// be ready().
reset_outcome state_after_reset(b_automaton& automaton, const compact_classes& classes, int reset_input,
                                int reset_value);

#endif
