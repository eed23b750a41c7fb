#ifndef NETFOLD_TESTS_AUTOMATON_RANDOM_CIRCUITS_H
#define NETFOLD_TESTS_AUTOMATON_RANDOM_CIRCUITS_H

// Circuits of random gates over a few inputs and latches, with a simulation
// of the gates written here as the oracle.

#include "circuits.h"

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace netfold_test {

struct gate {
  int operation;  // 0 and, 1 or, 2 xor, 3 and-not, 4 not
  int left;
  int right;
};

struct random_circuit {
  int inputs;
  int latches;
  std::vector<gate> gates;     // signal numbers: inputs, latches, then gates
  std::vector<int> outputs;    // signal of each output
  std::vector<int> next;       // signal of each latch's next state
  std::vector<int> initial;

  /// The next state from `state` under the input vector (bit k: input k);
  /// the outputs go to `emitted`.
  std::vector<int> simulate(const std::vector<int>& state, long input_vector,
                            std::vector<int>* emitted) const;
};

/// Inputs i0.., latches s0.. (next states n0..), gates g0.., outputs z0...
random_circuit make_random_circuit(std::mt19937& random);

/// The circuit's automaton, built and sorted.
std::unique_ptr<circuit> build_circuit(const random_circuit& r);

}  // namespace netfold_test

#endif
