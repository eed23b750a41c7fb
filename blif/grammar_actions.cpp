#include "blif/grammar_actions.h"

#include "automaton/b_automaton.h"
#include "bdd/bddpp.h"
#include "blif/equation_blif.h"
#include "blif/parse_blif.h"
#include "blif/reader_errors.h"

#include <iostream>

void blif_record_latch(class_blif_parser& reader, const std::string& next_state,
                       const std::string& current_state, int initial_value) {
  const blif_signal_layout& layout = reader.signal_layout;
  if (!layout.is_signal(next_state))
    blif_abort("error in blif definition: unknown signal " + next_state + " in the latch of " + current_state);
  auto latch = layout.latch_positions.find(current_state);
  if (latch == layout.latch_positions.end()) {
    if (!layout.is_signal(current_state))
      blif_abort("error in blif definition: unknown latch output " + current_state);
    blif_abort("error in blif definition: signal " + current_state + " is not the output of a latch");
  }
  reader.initial_values[latch->second] = initial_value;
}

void blif_record_table(class_blif_parser& reader, const std::list<std::string>& names,
                       const std::list<std::list<int>>& rows) {
  const std::string& output = names.back();
  const blif_signal_layout& layout = reader.signal_layout;
  if (layout.is_input(output))
    blif_abort("error in blif definition: signal " + output + " is an input and cannot be defined by a table");
  if (layout.is_latch_output(output))
    blif_abort("error in blif definition: signal " + output + " is a latch output and cannot be defined by a table");
  if (!reader.tabulated_signals.insert(output).second)
    blif_abort("error in blif definition: second table for signal " + output);

  class_equation_blif table;
  std::list<std::string> table_names(names);
  std::list<std::list<int>> table_rows(rows);
  table.add_vars(table_names);
  table.add_pla(table_rows);
  table.bddexpression_convert(reader.declaration->wood_associee());
}

void blif_build_automaton(class_blif_parser& reader) {
  bddpp_manager* manager = reader.declaration->manager_associe();
  reader.automaton = new b_automaton(reader.declaration, reader.initial_values, manager->Bdd_one(), manager->Bdd_zero());
  std::cerr << "parsing terminated ..." << std::endl;
  reader.ready = 0;
}
