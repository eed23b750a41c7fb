#ifndef NETFOLD_DRIVER_EXPLORATION_H
#define NETFOLD_DRIVER_EXPLORATION_H

#include "bdd/bddpp.h"

#include <list>
#include <string>

class b_automaton;
class FSM;

/// The outputs one transition emits, given the values after a step: the
/// product of the positive literals of the outputs whose value is 1, or the
/// constant false when none is.
bdd internal_b_automaton_filtre_sorties(bddpp_manager* manager, int* values,
                                        std::list<std::string>& output_names);

/// How the transitions of a state are found.
enum class exploration_mode {
  input_split,  ///< one per condition of the input split, with its trace
  compact       ///< one per distinct next state and outputs
};

/// Explores breadth first every state reachable from the automaton's initial
/// state, printing progress on standard output, and returns the explicit
/// automaton named `name`. A next-state evaluation that fails ends the
/// process with exit code 1.
FSM* explore_reachable_states(b_automaton& automaton, const std::string& name,
                              exploration_mode mode = exploration_mode::input_split);

#endif
