#ifndef NETFOLD_TESTS_SUPPORT_NETLIST_AUTOMATON_H
#define NETFOLD_TESTS_SUPPORT_NETLIST_AUTOMATON_H

#include "automaton/b_automaton.h"

#include <string>

namespace netfold_test {

/// The sorted automaton of the netlist at `path`, read as the program reads
/// it; "cannot read <path>" on standard output and exit code 3 when the
/// reader refuses it. Once per process, as the reader keeps global state:
/// run it in a child (run_in_child).
b_automaton& read_sorted_automaton(const std::string& path);

}  // namespace netfold_test

#endif
