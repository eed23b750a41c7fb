#ifndef NETFOLD_BLIF_LATCH_CLOCKING_H
#define NETFOLD_BLIF_LATCH_CLOCKING_H

// The optional fields of a latch line, `.latch <input> <output> [<type>
// <control>] [<init>]`, and what the reader accepts of them: one synchronous
// clock shared by every controlled latch, and one initial value per latch.

#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

struct blif_latch_fields {
  std::string input;
  std::string output;
  std::string type;     ///< "" when the line gives no type and control
  std::string control;  ///< a signal name, "NIL", or ""
  std::string initial;  ///< "" when the line gives none
  /// False when the line stops after the type: the grammar reports it.
  bool well_formed = true;
  /// The line of the latch in the netlist, named by its refusals.
  int line = 0;
};

/// A .names table as the pre-parse reads it: its names, the output last,
/// the words of its rows, and its line.
struct blif_table_words {
  std::vector<std::string> names;
  std::vector<std::string> row_words;
  int line = 0;
};

/// The clock of the latches: an input, and the buffers (tables that copy
/// one signal, as a flattened hierarchy passes the clock on) through which
/// it reaches latch controls. Both leave the automaton.
struct blif_clock {
  std::string input;  ///< "" when no latch names a control
  std::set<std::string> buffers;
};

/// Checks the controls of the latches and returns their clock: the one input
/// that every controlled latch's control is, or copies through buffers.
/// Ends the process with a message naming the signal or the latch when the
/// latches do not share one clock of one type, when a latch is
/// asynchronous, or when the clock is not an input that feeds latch controls
/// only. `tables` are the netlist's tables by output; `outputs` and
/// `latch_inputs` are the other places where a signal feeds logic.
blif_clock blif_latch_clock(const std::list<blif_latch_fields>& latches, const std::set<std::string>& inputs,
                            const std::map<std::string, blif_table_words>& tables,
                            const std::set<std::string>& outputs, const std::set<std::string>& latch_inputs);

/// Ends the process with one message naming every latch whose initial value
/// is 2 (don't care), 3 (unknown) or absent: the automaton starts from a
/// single state.
void blif_check_initial_values(const std::list<blif_latch_fields>& latches);

#endif
