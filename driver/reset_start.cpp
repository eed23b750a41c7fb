/*
 * Replaces the initial values of the automaton's latches by the state that one clock edge under
 * reset leads to. The reset's name is first turned into an input position, then the classes needed
 * for the computation are built, then the state is computed; a failure at each step shows its
 * message and returns false. The initial values are written last, so a refused reset leaves them
 * as they were.
 */
#include "driver/reset_start.h"

#include "automaton/b_automaton.h"
#include "automaton/compact_classes.h"
#include "automaton/reset_state.h"
#include "blif/signal_layout.h"
#include "driver/combinational_loop.h"
#include "util/formspp.h"

namespace {

// A linear search whose result is the index that state_after_reset takes; -1 means no input bears
// the name.
int input_position(b_automaton& automaton, const std::string& name) {
  for (int i = 0; i < automaton.nb_inputs(); ++i)
    if (automaton.input_names[i] == name) return i;
  return -1;
}

// The separator goes in front of a name once some text is there, so "a" and "b" give "a, b" and an
// empty list gives an empty string.
std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// Builds a single message with one indented line per latch. The latch and the names it depends on
// go through blif_name_as_written, so that they read as in the netlist.
void report_unreset_latches(const std::string& reset, const std::vector<unreset_latch>& latches) {
  std::string list;
  for (const unreset_latch& latch : latches) {
    std::vector<std::string> depends_on;
    for (const std::string& name : latch.depends_on) depends_on.push_back(blif_name_as_written(name));
    list += "\n   " + blif_name_as_written(latch.latch) + " depends on " + joined(depends_on);
  }
  fl_show_Smessages("the reset " + reset +
                    " does not give every latch a value 0 or 1 whatever the other inputs and the latches "
                    "without an initial value:" +
                    list);
}

// The reason `reset_input`, no input of the automaton, cannot be the reset.
std::string why_not_an_input(const std::string& reset_input, const blif_clock& clock) {
  // The clock itself is tested before the signals that pass it on, so each case gets its own
  // wording.
  if (reset_input == clock.input) return " is the clock of the latches, not an input of the automaton";
  if (clock.buffers.count(reset_input) != 0) return " passes on the clock " + clock.input + ", not an input";
  return " is not an input of the netlist";
}

}  // namespace

bool start_from_reset(b_automaton& automaton, const std::string& reset_input, bool active_low,
                      const blif_clock& clock) {
  // Only for messages: an active-low rst shows as !rst, while the lookup uses the bare name.
  const std::string reset = (active_low ? "!" : "") + reset_input;
  const int position = input_position(automaton, reset_input);
  if (position < 0) {
    fl_show_Smessages("-reset " + reset + ": " + reset_input + why_not_an_input(reset_input, clock));
    return false;
  }
  compact_classes classes(automaton);
  if (!classes.ready()) {
    fl_show_Smessages("-reset " + reset + ": the state after the reset needs the next state of every latch, "
                      "which a combinational loop leaves unknown");
    report_combinational_loop(automaton);
    return false;
  }
  // The last argument is the level that asserts the reset: 0 when active low, 1 otherwise.
  const reset_outcome outcome = state_after_reset(automaton, classes, position, active_low ? 0 : 1);
  if (!outcome.unreset.empty()) {
    report_unreset_latches(reset, outcome.unreset);
    return false;
  }
  // Reached only when no latch is left unreset, so there is a constant to store for each one.
  for (int i = 0; i < automaton.nb_state_vars(); ++i) automaton.initial_values[i] = outcome.values[i];
  return true;
}
