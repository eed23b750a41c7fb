#ifndef NETFOLD_TESTS_SUPPORT_KISS_SIMULATION_H
#define NETFOLD_TESTS_SUPPORT_KISS_SIMULATION_H

// A KISS2 state table checked against a simulation of the circuit it must
// be the automaton of.

#include "support/kiss_table.h"

#include <functional>
#include <string>
#include <vector>

namespace netfold_test {

using bits = std::vector<int>;

/// One step of a circuit: from the inputs (in name order) and the latch
/// values, the next latch values and the outputs (in name order).
struct circuit_model {
  int inputs;
  bits initial;
  std::function<void(const bits& in, const bits& state, bits& next, bits& out)> step;
};

/// "" when the table, followed from its reset state 0 (which holds the
/// initial values), gives for every input vector of every state exactly one
/// line (at least one when `lines_may_overlap`, as the products of one
/// compact transition may) whose next state and outputs are the
/// simulation's, and its states are exactly the reachable ones; otherwise
/// the first difference.
std::string differences_from_simulation(const std::vector<kiss_line>& lines, const circuit_model& model,
                                        bool lines_may_overlap = false);

}  // namespace netfold_test

#endif
