#ifndef NETFOLD_BLIF_GRAMMAR_ACTIONS_H
#define NETFOLD_BLIF_GRAMMAR_ACTIONS_H

// What the grammar pass does with the statements it recognises.

#include <list>
#include <string>
#include <vector>

class class_blif_parser;

/// Records the initial value of the latch whose current state is
/// `current_state`; `fields` are the words after its two names, [type
/// control] [initial value], as the pre-parse has checked them. A latch the
/// pre-parse did not see ends the process.
void blif_record_latch(class_blif_parser& reader, const std::string& next_state,
                       const std::string& current_state, const std::list<std::string>& fields);

/// Starts the rows of the table whose signal list is `names`.
void blif_start_table(class_blif_parser& reader, const std::list<std::string>& names);

/// Counts the value the scanner returned last into the words of the row.
void blif_note_row_value(class_blif_parser& reader);

/// Ends the process unless the row, read on line `line`, is one word of one
/// value per input of the table (none for a constant), then the output 0 or
/// 1; a shorter row would otherwise read as a different function.
void blif_check_row(class_blif_parser& reader, const std::list<int>& values, int line);

/// Ends the process: the row on `line` holds a byte other than the values
/// 0, 1 and -. The row is quoted as written.
[[noreturn]] void blif_refuse_row(int line);

/// Turns a .names table into the equation of its last name, refusing a table
/// for a signal that an input, a latch or an earlier table already drives.
void blif_record_table(class_blif_parser& reader, const std::list<std::string>& names,
                       const std::list<std::list<int>>& rows);

/// The final action: builds the automaton from the declaration and the
/// initial values and clears `ready`.
void blif_build_automaton(class_blif_parser& reader);

#endif
