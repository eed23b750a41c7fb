#ifndef NETFOLD_DRIVER_EXPLORATION_H
#define NETFOLD_DRIVER_EXPLORATION_H

#include "automaton/state_expansion.h"
#include "bdd/bddpp.h"
#include "driver/batch_transport.h"
#include "driver/worker_plan.h"
#include "fsm/automaton_writer.h"
#include "fsm/state_registers.h"

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class b_automaton;
class FSM;

/// The outputs one transition emits, given the values after a step: the
/// product of the positive literals of the outputs whose value is 1, or the
/// constant false when none is.
bdd internal_b_automaton_filtre_sorties(bddpp_manager* manager, int* values,
                                        std::list<std::string>& output_names);

/// Receives what the writers know before the first state is expanded; the
/// exploration does not start when it returns false.
using exploration_start = std::function<bool(const automaton_description&)>;
/// Receives the transitions of each state as soon as it is expanded, the
/// states in the order of their numbers from 1; it may take them over. A
/// state expanded by a worker that rendered its KISS2 rows comes with them
/// (null otherwise), and then its transitions only when the worker sent
/// their conditions too.
using state_transitions_sink =
    std::function<void(int state, std::vector<FSM_transition>& transitions, const rendered_rows* rendered)>;

/// Explores breadth first every state reachable from the automaton's initial
/// state (number 1), printing progress on standard output, and hands each
/// state's transitions over as soon as the state is expanded, so that they
/// need not be kept. States may be expanded on the workers of `workers`,
/// if any: the numbers, transitions and messages stay those of the
/// exploration on this thread alone. `keep_handed_over`, when given, names
/// what the receiver of the transitions holds of the manager's nodes
/// through a collection. Returns the latch values of the states, nothing
/// when `start` refused. A next-state evaluation that fails ends the
/// process with exit code 1.
std::optional<state_registers> explore_reachable_states(
    b_automaton& automaton, const std::string& name, exploration_mode mode, const exploration_start& start,
    const state_transitions_sink& hand_over, const worker_plan& workers = {},
    const std::function<void(bdd_collector&)>& keep_handed_over = {});

/// Explores breadth first every state reachable from the automaton's initial
/// state, printing progress on standard output, and returns the explicit
/// automaton named `name`. A next-state evaluation that fails ends the
/// process with exit code 1.
FSM* explore_reachable_states(b_automaton& automaton, const std::string& name,
                              exploration_mode mode = exploration_mode::input_split);

#endif
