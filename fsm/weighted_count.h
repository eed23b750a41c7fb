#ifndef NETFOLD_FSM_WEIGHTED_COUNT_H
#define NETFOLD_FSM_WEIGHTED_COUNT_H

// Weighted counts of the models of BDD functions, modulo the prime
// 2^61 - 1. Each variable has a weight w; an assignment weighs the product
// of w over the variables at 1 and of 1 - w over those at 0, and a function
// the sum of the weights of the assignments where it holds. The count of a
// union of disjoint functions is then the sum of their counts, so that it
// takes no BDD operation; and two different functions of n variables have
// the same count for at most n in 2^61 - 1 of the weight vectors, so that
// equal counts almost always mean equal functions, and different counts
// always mean different ones.

#include "bdd/bddpp.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace weighted_count {

constexpr std::uint64_t modulus = (std::uint64_t(1) << 61) - 1;

/// a + b, both below the modulus.
inline std::uint64_t sum(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t total = a + b;
  return total >= modulus ? total - modulus : total;
}

/// Weights for `variables` variables, the same from run to run, spread over
/// the whole range below the modulus.
std::vector<std::uint64_t> fixed_weights(std::size_t variables);

/// The counts of functions of one manager under the weights of its
/// variables by index; a count is computed once per node, so that the
/// counts of functions that share nodes cost their distinct nodes.
class counter {
 public:
  explicit counter(std::vector<std::uint64_t> weights) : weights(std::move(weights)) {}

  /// The count of f, whose variables all have a weight.
  std::uint64_t of(const bdd& f);

 private:
  std::uint64_t of_node(const bdd_node* node);

  std::vector<std::uint64_t> weights;
  std::unordered_map<const bdd_node*, std::uint64_t> counts;
};

}  // namespace weighted_count

#endif
