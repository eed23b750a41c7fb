#ifndef NETFOLD_TESTS_BDD_TRUTH_TABLE_H
#define NETFOLD_TESTS_BDD_TRUTH_TABLE_H

// An oracle for functions of at most five variables: the truth table as a
// 32-bit mask, bit k holding the value for the assignment whose variable at
// index i is bit i of k. The reading walks the nodes directly, without any
// operation of the package.

#include "bdd/bddpp.h"

#include <cstdint>

namespace bdd_test {

inline bool value_at(const bdd& f, unsigned assignment) {
  int link = f.link_type();
  const bdd_node* n = f.node();
  while (n->var_id >= 0) {
    if ((assignment >> n->var_id) & 1u) {
      n = n->then_node;
    } else {
      link *= n->else_link_type;
      n = n->else_node;
    }
  }
  return link == 1;
}

inline std::uint32_t truth_table(const bdd& f, int variables) {
  std::uint32_t table = 0;
  for (unsigned k = 0; k < (1u << variables); ++k)
    if (value_at(f, k)) table |= 1u << k;
  return table;
}

/// The table of the variable at `index` over `variables` variables.
inline std::uint32_t variable_table(int index, int variables) {
  std::uint32_t table = 0;
  for (unsigned k = 0; k < (1u << variables); ++k)
    if ((k >> index) & 1u) table |= 1u << k;
  return table;
}

inline std::uint32_t all_ones(int variables) {
  return variables == 5 ? 0xFFFFFFFFu : ((1u << (1u << variables)) - 1u);
}

}  // namespace bdd_test

#endif
