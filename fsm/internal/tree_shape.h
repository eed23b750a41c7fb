#ifndef NETFOLD_FSM_INTERNAL_TREE_SHAPE_H
#define NETFOLD_FSM_INTERNAL_TREE_SHAPE_H

// A decision tree depends on the conditions of a state and the order of the
// variables only; the states reached and the outputs emitted just fill its
// leaves. States with the same conditions share one shape.

#include "fsm/FSM.h"

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <vector>

/// The nodes of a decision tree without its leaves' contents, the root
/// first, each node before its right subtree and that before its left one.
struct decision_tree_shape {
  struct node {
    int variable_index;  ///< the variable tested, -1 for a leaf
    int right;           ///< positions of the children of a test
    int left;
    int first_true;  ///< a leaf's transitions whose condition is true there:
    int true_count;  ///< true_transitions[first_true .. first_true + true_count)
  };
  std::vector<node> nodes;
  std::vector<int> true_transitions;  ///< positions in the construction's arrays
};

/// The shape of decision_tree_construction's tree for the `count` conditions.
decision_tree_shape decision_tree_shape_of(const std::list<long>& order, bddpp_manager* manager,
                                           int count, const bdd* conditions);

/// Appends the bytes of `shape` to `bytes`, for a tree made elsewhere.
void append_shape_bytes(const decision_tree_shape& shape, std::string& bytes);
/// The shape in `bytes` into `shape`, for a state of `transitions`
/// transitions in a manager of `variables` variables; false when they are
/// no such shape: malformed, or no tree.
bool read_shape_bytes(std::string_view bytes, std::size_t transitions, long variables, decision_tree_shape& shape);

/// decision_tree_construction's tree from its shape, with the same messages.
BTree<FSM_dec_node>* decision_tree_of_shape(const decision_tree_shape& shape, int state,
                                            bddpp_manager* manager, const int* post_states,
                                            const bdd* actions);

#endif
