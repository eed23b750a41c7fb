#ifndef NETFOLD_BLIF_LATCH_CLOCKING_H
#define NETFOLD_BLIF_LATCH_CLOCKING_H

// The optional fields of a latch line, `.latch <input> <output> [<type>
// <control>] [<init>]`, and what the reader accepts of them: one synchronous
// clock shared by every controlled latch, and one initial value per latch.

#include <list>
#include <set>
#include <string>

struct blif_latch_fields {
  std::string input;
  std::string output;
  std::string type;     ///< "" when the line gives no type and control
  std::string control;  ///< a signal name, "NIL", or ""
  std::string initial;  ///< "" when the line gives none
  /// False when the line stops after the type: the grammar reports it.
  bool well_formed = true;
};

/// Checks the controls of the latches and returns the clock: the one signal
/// that every controlled latch names, "" when no latch names one. Ends the
/// process with a message naming the signal or the latch when the latches do
/// not share one clock of one type, when a latch is asynchronous, or when the
/// clock is not an input that feeds latch controls only (`logic_names`: the
/// names read in tables, the outputs and the latch inputs).
std::string blif_latch_clock(const std::list<blif_latch_fields>& latches, const std::set<std::string>& inputs,
                             const std::set<std::string>& logic_names);

/// Ends the process with one message naming every latch whose initial value
/// is 2 (don't care), 3 (unknown) or absent: the automaton starts from a
/// single state.
void blif_check_initial_values(const std::list<blif_latch_fields>& latches);

#endif
