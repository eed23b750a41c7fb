#ifndef NETFOLD_BDD_INTERNAL_LARGE_PRIMES_H
#define NETFOLD_BDD_INTERNAL_LARGE_PRIMES_H

#include "bdd/bddpp.h"

#include <cstddef>
#include <list>

namespace bdd_internal {

/// Whether the ternary tree of f (Tdd) has at most limit nodes.
bool ternary_tree_within(bddpp_manager* m, const bdd& f, std::size_t limit);

/// The prime implicants of a non-constant f, each distinct cofactor handled
/// once: those needing the top literal, then those needing its negation,
/// then the primes of the AND of both cofactors, recursively.
std::list<bdd> primes_by_cofactors(bddpp_manager* m, const bdd& f);

}  // namespace bdd_internal

#endif
