#ifndef NETFOLD_FSM_INTERNAL_OC_TREE_H
#define NETFOLD_FSM_INTERNAL_OC_TREE_H

#include "fsm/FSM.h"

#include <ostream>
#include <vector>

/// decision_tree_put_OC5 with a caller-supplied literal buffer, so that a
/// writer printing every state's tree fills one buffer instead of
/// allocating one per state.
void put_OC5_tree(std::ostream& os, BTree<FSM_dec_node>& tree, const long* code,
                  std::vector<int>& literals);

#endif
