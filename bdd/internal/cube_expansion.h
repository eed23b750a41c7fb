#ifndef NETFOLD_BDD_INTERNAL_CUBE_EXPANSION_H
#define NETFOLD_BDD_INTERNAL_CUBE_EXPANSION_H

#include "bdd/internal/kernel.h"

#include <vector>

namespace bdd_internal {

/// The cube `implicant` of f with its literals dropped one by one, in
/// increasing index, whenever the cube without the literal still implies f.
/// `scratch` holds one 2 per variable of the manager, and does again on return.
edge expanded_implicant(bddpp_manager* m, edge f, edge implicant, std::vector<int>& scratch);

}  // namespace bdd_internal

#endif
