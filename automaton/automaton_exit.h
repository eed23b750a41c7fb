#ifndef NETFOLD_AUTOMATON_AUTOMATON_EXIT_H
#define NETFOLD_AUTOMATON_AUTOMATON_EXIT_H

#include <string>

/// Writes `message` and a line end to standard error and ends the process
/// with exit code 1. Every exit of the symbolic automaton goes through here.
[[noreturn]] void automaton_fatal_exit(const std::string& message);

#endif
