/*
 * Computes the weighted count of a BDD by one recursive walk that combines the counts of a node's
 * two branches in arithmetic modulo 2^61 - 1. Complemented edges are handled outside the cache:
 * the stored count is that of the plain node, and whoever follows a negated edge turns it into 1 -
 * count.
 */
#include "fsm/weighted_count.h"

#include <stdexcept>

namespace weighted_count {

namespace {

std::uint64_t product(std::uint64_t a, std::uint64_t b) {
  const unsigned __int128 full = static_cast<unsigned __int128>(a) * b;
  // 2^61 is 1 modulo 2^61 - 1: the high part adds to the low one.
  const std::uint64_t folded = static_cast<std::uint64_t>(full & modulus) + static_cast<std::uint64_t>(full >> 61);
  // With both factors below the modulus, folded stays below twice the modulus, so one subtraction
  // is enough to bring it into range.
  return folded >= modulus ? folded - modulus : folded;
}

// 1 - count.
std::uint64_t complement(std::uint64_t count) { return count <= 1 ? 1 - count : modulus + 1 - count; }

// splitmix64: well spread values from consecutive seeds.
std::uint64_t mixed(std::uint64_t seed) {
  std::uint64_t z = seed + 0x9e3779b97f4a7c15u;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  return z ^ (z >> 31);
}

}  // namespace

std::vector<std::uint64_t> fixed_weights(std::size_t variables) {
  std::vector<std::uint64_t> weights(variables);
  for (std::size_t i = 0; i < variables; ++i) weights[i] = mixed(i) % modulus;
  return weights;
}

std::uint64_t counter::of(const bdd& f) {
  const std::uint64_t count = of_node(f.node());
  return f.link_type() < 0 ? complement(count) : count;
}

// The terminal is the constant one; a node's else edge may be complemented.
std::uint64_t counter::of_node(const bdd_node* node) {
  if (node->var_id < 0) return 1;
  const auto known = counts.find(node);
  if (known != counts.end()) return known->second;
  if (static_cast<std::size_t>(node->var_id) >= weights.size())
    throw std::logic_error("a variable has no weight for the count of a function");
  const std::uint64_t weight = weights[node->var_id];
  const std::uint64_t then_count = of_node(node->then_node);
  std::uint64_t else_count = of_node(node->else_node);
  if (node->else_link_type < 0) else_count = complement(else_count);
  // For a function that is just a variable of weight w, then_count is 1 and else_count is 1 - 1 =
  // 0, which gives w.
  const std::uint64_t count = sum(product(weight, then_count), product(complement(weight), else_count));
  counts.emplace(node, count);
  return count;
}

}  // namespace weighted_count
