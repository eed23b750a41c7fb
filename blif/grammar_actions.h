#ifndef NETFOLD_BLIF_GRAMMAR_ACTIONS_H
#define NETFOLD_BLIF_GRAMMAR_ACTIONS_H

// What the grammar pass does with the statements it recognises.

#include <list>
#include <string>

class class_blif_parser;

/// Records the initial value of the latch whose current state is
/// `current_state`; a latch the pre-parse did not see ends the process.
void blif_record_latch(class_blif_parser& reader, const std::string& next_state,
                       const std::string& current_state, int initial_value);

/// Turns a .names table into the equation of its last name, refusing a table
/// for a signal that an input, a latch or an earlier table already drives.
void blif_record_table(class_blif_parser& reader, const std::list<std::string>& names,
                       const std::list<std::list<int>>& rows);

/// The final action: builds the automaton from the declaration and the
/// initial values and clears `ready`.
void blif_build_automaton(class_blif_parser& reader);

#endif
