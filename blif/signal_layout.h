#ifndef NETFOLD_BLIF_SIGNAL_LAYOUT_H
#define NETFOLD_BLIF_SIGNAL_LAYOUT_H

#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>

/// The variables that the declaration creates for the signals of a netlist.
///
/// A netlist may give one name several roles: an output that is also a
/// latch's current or next state, a latch fed straight from an input or from
/// another latch, one signal feeding several latches. The declaration needs a
/// distinct variable in each group, so the signal's own variable stays with
/// the group that drives it (an input, a latch's current state, or the table
/// that defines it) and every other group gets a copy: a variable of its own
/// whose equation repeats the signal. Inputs and outputs always keep the
/// names written in the netlist; a copy in another group is named after its
/// latch with "#state" or "#next", a character no scanned name can hold.
struct blif_signal_layout {
  /// Current-state variable of each latch, in latch order.
  std::list<std::string> current_state_variables;
  /// Next-state variable of each latch, in latch order.
  std::list<std::string> next_state_variables;
  std::set<std::string> inputs;
  std::set<std::string> outputs;
  std::set<std::string> locals;
  /// (copy, source): the variable `copy` is defined as the variable `source`.
  std::list<std::pair<std::string, std::string>> copies;
  /// Position of each latch, by its current-state name in the netlist.
  std::map<std::string, int> latch_positions;
  /// Every signal name of the netlist.
  std::set<std::string> signals;

  bool is_signal(const std::string& name) const { return signals.count(name) != 0; }
  bool is_input(const std::string& name) const { return inputs.count(name) != 0; }
  bool is_latch_output(const std::string& name) const { return latch_positions.count(name) != 0; }
};

/// Lays out the signals collected by the pre-parse. The latches' current-state
/// names must be distinct and none of them an input, and no input may be an
/// output: the pre-parse refuses such netlists first.
blif_signal_layout blif_lay_out_signals(const std::list<std::string>& current_states,
                                        const std::list<std::string>& next_states,
                                        const std::set<std::string>& inputs,
                                        const std::set<std::string>& outputs,
                                        const std::set<std::string>& locals);

/// The netlist's name of a variable of the layout: a copy's name is its
/// latch's ("q#state" and "q#next#2" are q's); "#" starts a comment in a
/// netlist, so no other name holds it.
std::string blif_name_as_written(const std::string& variable);

/// Current-state names that no layout can hold, in ascending order: those
/// of two latches or more, and those that are also inputs (a signal with
/// two drivers).
std::set<std::string> blif_repeated_latch_outputs(const std::list<std::string>& current_states);
std::set<std::string> blif_latch_outputs_among_inputs(const std::list<std::string>& current_states,
                                                      const std::set<std::string>& inputs);

#endif
