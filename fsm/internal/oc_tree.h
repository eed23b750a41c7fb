#ifndef NETFOLD_FSM_INTERNAL_OC_TREE_H
#define NETFOLD_FSM_INTERNAL_OC_TREE_H

#include "fsm/FSM.h"
#include "fsm/internal/bdd_memo.h"

#include <ostream>
#include <string>
#include <vector>

/// What the OC print of trees reuses from node to node: the literal vector
/// of the emitted products, and the text of the action codes each product
/// emits, for the codes given to the print.
struct oc_print_buffers {
  std::vector<int> literals;
  bdd_memo<std::string> emitted_codes;
  /// Whether the nodes without actions of their own (an empty handle) are
  /// converted all the same, so that the conversion warns about each.
  bool warn_empty_actions = true;
};

/// decision_tree_put_OC5 with caller-supplied buffers, so that a writer
/// printing every state's tree with one code table converts each emitted
/// product once instead of once per leaf.
void put_OC5_tree(std::ostream& os, BTree<FSM_dec_node>& tree, const long* code,
                  oc_print_buffers& buffers);

#endif
