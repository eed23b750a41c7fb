#include "driver/reset_start.h"

#include "automaton/b_automaton.h"
#include "automaton/compact_classes.h"
#include "automaton/reset_state.h"
#include "driver/combinational_loop.h"
#include "util/formspp.h"

namespace {

int input_position(b_automaton& automaton, const std::string& name) {
  for (int i = 0; i < automaton.nb_inputs(); ++i)
    if (automaton.input_names[i] == name) return i;
  return -1;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

void report_unreset_latches(const std::string& reset, const std::vector<unreset_latch>& latches) {
  std::string list;
  for (const unreset_latch& latch : latches)
    list += "\n   " + latch.latch + " depends on " + joined(latch.depends_on);
  fl_show_Smessages("the reset " + reset +
                    " does not give every latch a value 0 or 1 whatever the other inputs and the latches "
                    "without an initial value:" +
                    list);
}

}  // namespace

bool start_from_reset(b_automaton& automaton, const std::string& reset_input, bool active_low) {
  const std::string reset = (active_low ? "!" : "") + reset_input;
  const int position = input_position(automaton, reset_input);
  if (position < 0) {
    fl_show_Smessages("-reset " + reset + ": " + reset_input + " is not an input of the netlist");
    return false;
  }
  compact_classes classes(automaton);
  if (!classes.ready()) {
    fl_show_Smessages("-reset " + reset + ": the state after the reset needs the next state of every latch, "
                      "which a combinational loop leaves unknown");
    report_combinational_loop(automaton);
    return false;
  }
  const reset_outcome outcome = state_after_reset(automaton, classes, position, active_low ? 0 : 1);
  if (!outcome.unreset.empty()) {
    report_unreset_latches(reset, outcome.unreset);
    return false;
  }
  for (int i = 0; i < automaton.nb_state_vars(); ++i) automaton.initial_values[i] = outcome.values[i];
  return true;
}
