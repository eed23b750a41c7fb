#ifndef NETFOLD_DRIVER_KISS_TRANSITION_RENDERER_H
#define NETFOLD_DRIVER_KISS_TRANSITION_RENDERER_H

#include "automaton/state_batch.h"

#include <memory>

class b_automaton;

/// The KISS2 rows of each transition, made by the worker that expands the
/// state with its own automaton, in the text the table writer finishes
/// (kiss_row_renderer): the same rows the run's thread would make, since
/// the conditions are the same functions of the same variables. Irredundant
/// covers with `irredundant`, as the table of a compact run has them.
std::unique_ptr<transition_renderer> make_kiss_transition_renderer(b_automaton& automaton, bool irredundant);

#endif
