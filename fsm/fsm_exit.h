#ifndef NETFOLD_FSM_FSM_EXIT_H
#define NETFOLD_FSM_FSM_EXIT_H

#include <string>

/// Writes `message` and an end of line to standard error, then ends the
/// process with `exit_code`. Every exit of the explicit-automaton layer goes
/// through here.
[[noreturn]] void fsm_fatal_exit(const std::string& message, int exit_code);

#endif
