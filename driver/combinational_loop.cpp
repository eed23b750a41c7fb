/*
 * Lists the signals that signals_on_combinational_loops finds in the automaton's equations in a
 * single message, and shows nothing when there are none.
 */
#include "driver/combinational_loop.h"

#include "automaton/b_automaton.h"
#include "expr/combinational_loops.h"
#include "util/formspp.h"

#include <string>
#include <vector>

bool report_combinational_loop(b_automaton& automaton) {
  const std::vector<std::string> signals = signals_on_combinational_loops(*automaton.wood);
  if (signals.empty()) return false;
  std::string names;
  // Signals a and b give "a, b": the separator is skipped while names is empty.
  for (const std::string& name : signals) names += (names.empty() ? "" : ", ") + name;
  fl_show_Smessages("the circuit has a combinational loop through the signals " + names +
                    ": each depends on its own value through the tables, so none has a value of its own");
  return true;
}
