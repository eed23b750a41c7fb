#ifndef NETFOLD_DRIVER_AUTOMATON_COPIES_H
#define NETFOLD_DRIVER_AUTOMATON_COPIES_H

#include <functional>
#include <string>

class b_automaton;

/// Makes another automaton of the run's netlist, with a manager of its own:
/// one for each worker that expands states beside the run's own.
using automaton_maker = std::function<b_automaton*()>;

/// Reads `text`, the netlist `file_name` that the run has read once already,
/// again into a new automaton, sorted as the run's own. Nothing is written
/// to the log, standard output or standard error. The automaton lives until
/// the process ends; null should the text not be read again. Not to be
/// called while another thread reads a netlist.
b_automaton* read_automaton_again(const std::string& text, const std::string& file_name,
                                  bool accept_unset_initial_values);

/// Frees an automaton read_automaton_again made, with its manager and its
/// reader, when nothing uses it any more. Called on the thread that reads.
void release_automaton_read_again(b_automaton* automaton);

#endif
