#ifndef NETFOLD_DRIVER_RESET_START_H
#define NETFOLD_DRIVER_RESET_START_H

#include "blif/latch_clocking.h"

#include <string>

class b_automaton;

/// Makes the automaton start where one clock edge with `reset_input` at 1
/// (at 0 when `active_low`) leads, every other input free. False, once the
/// reason is shown, when `reset_input` is no input of the automaton (the
/// message says so when it is the latches' `clock` or passes it on) or when
/// the reset leaves some latch without a constant value. Latches are named
/// as in the netlist.
bool start_from_reset(b_automaton& automaton, const std::string& reset_input, bool active_low,
                      const blif_clock& clock);

#endif
