#ifndef NETFOLD_FSM_INTERNAL_DEBUG_TREE_H
#define NETFOLD_FSM_INTERNAL_DEBUG_TREE_H

#include "fsm/FSM.h"
#include "fsm/internal/bdd_memo.h"

#include <ostream>
#include <string>

/// decision_tree_put_debug with a caller-supplied memo of the emitted
/// products' texts, so that a writer printing every state's tree prints
/// each product once.
void put_debug_tree(std::ostream& os, bddpp_manager& manager, BTree<FSM_dec_node>& tree,
                    int depth, bdd_memo<std::string>& product_texts);

#endif
