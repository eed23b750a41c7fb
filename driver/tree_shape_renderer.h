#ifndef NETFOLD_DRIVER_TREE_SHAPE_RENDERER_H
#define NETFOLD_DRIVER_TREE_SHAPE_RENDERER_H

#include "automaton/state_batch.h"

#include <memory>

class b_automaton;

/// Renders the shape of each state's decision tree where the state is
/// expanded, in the manager of `automaton`: the formats of trees then only
/// fill in its leaves.
std::unique_ptr<state_renderer> make_tree_shape_renderer(b_automaton& automaton);

#endif
