#include "blif/grammar_actions.h"

#include "automaton/b_automaton.h"
#include "bdd/bddpp.h"
#include "blif/equation_blif.h"
#include "blif/lex_blif.h"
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

void blif_start_table(class_blif_parser& reader, const std::list<std::string>& names) {
  reader.table_output = names.back();
  reader.table_inputs = names.size() - 1;
  reader.row_word_lengths.clear();
}

void blif_note_row_value(class_blif_parser& reader) {
  std::vector<std::size_t>& words = reader.row_word_lengths;
  if (words.empty() || !blif_value_continues_word()) words.push_back(0);
  ++words.back();
}

namespace {

// The row as written, its words separated by one blank.
std::string row_text(const std::list<int>& values, const std::vector<std::size_t>& word_lengths) {
  std::string text;
  auto value = values.begin();
  for (std::size_t length : word_lengths) {
    if (!text.empty()) text += ' ';
    for (std::size_t i = 0; i < length && value != values.end(); ++i, ++value) text += "01-"[*value];
  }
  return text;
}

// One word of a value per input, then the output alone; the output alone
// for a table without inputs.
bool has_shape_of_row(const std::vector<std::size_t>& words, std::size_t inputs) {
  if (inputs == 0) return words.size() == 1 && words[0] == 1;
  return words.size() == 2 && words[0] == inputs && words[1] == 1;
}

}  // namespace

void blif_check_row(class_blif_parser& reader, const std::list<int>& values, int line) {
  const std::vector<std::size_t>& words = reader.row_word_lengths;
  if (has_shape_of_row(words, reader.table_inputs) && values.back() != 2) {
    reader.row_word_lengths.clear();
    return;
  }
  const std::string expected_text =
      reader.table_inputs == 0 ? "the output 0 or 1 alone"
                               : "one word holding a value for each of its " + std::to_string(reader.table_inputs) +
                                     " inputs, then the output 0 or 1";
  blif_abort("error in blif definition: line " + std::to_string(line) + ": the row \"" + row_text(values, words) +
             "\" of the table of " + reader.table_output + " is not " + expected_text);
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
