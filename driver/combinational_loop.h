#ifndef NETFOLD_DRIVER_COMBINATIONAL_LOOP_H
#define NETFOLD_DRIVER_COMBINATIONAL_LOOP_H

class b_automaton;

/// When the automaton's equations hold a combinational loop, shows a message
/// naming the signals on it and returns true; otherwise returns false.
bool report_combinational_loop(b_automaton& automaton);

#endif
