/*
 * Carries out what the grammar recognizes: latches set initial values, tables become equations in
 * the forest, and the end of the netlist builds the automaton. The state of the current table
 * lives in the reader: blif_start_table resets it, blif_note_row_value and blif_check_row follow
 * each row through it, and blif_record_table takes its line from it. The checks rely on
 * signal_layout, so it must be filled before these actions run.
 */
#include "blif/grammar_actions.h"

#include "automaton/b_automaton.h"
#include "bdd/bddpp.h"
#include "blif/equation_blif.h"
#include "blif/lex_blif.h"
#include "blif/parse_blif.h"
#include "blif/reader_errors.h"

#include <iostream>

void blif_record_latch(class_blif_parser& reader, const std::string& next_state,
                       const std::string& current_state, const std::list<std::string>& fields) {
  const blif_signal_layout& layout = reader.signal_layout;
  if (!layout.is_signal(next_state))
    blif_abort("error in blif definition: unknown signal " + next_state + " in the latch of " + current_state);
  auto latch = layout.latch_positions.find(current_state);
  // Two messages tell a name that is no signal at all from a signal that no latch drives.
  if (latch == layout.latch_positions.end()) {
    if (!layout.is_signal(current_state))
      blif_abort("error in blif definition: unknown latch output " + current_state);
    blif_abort("error in blif definition: signal " + current_state + " is not the output of a latch");
  }
  // The initial value is the last field when there is one besides a type and
  // a control; 2 and 3 (don't care, unknown) and none leave it unknown.
  const std::string initial = fields.size() % 2 == 1 ? fields.back() : "";
  // Fields `re clk 1` are three, so 1 is stored. Fields `re clk` are two, so initial is empty and
  // 2 is stored.
  reader.initial_values[latch->second] = initial == "0" ? 0 : initial == "1" ? 1 : 2;
}

void blif_start_table(class_blif_parser& reader, const std::list<std::string>& names) {
  // names must hold at least the output: on an empty list back() is undefined, and the input count
  // below would wrap around.
  reader.table_output = names.back();
  // The newline after the names is the lookahead: its line is the table's.
  reader.table_line = blif_token_line();
  reader.table_inputs = names.size() - 1;
  reader.row_word_lengths.clear();
}

void blif_note_row_value(class_blif_parser& reader) {
  std::vector<std::size_t>& words = reader.row_word_lengths;
  // Called once per value, this rebuilds the word lengths that the list of values has lost. The
  // row `10 1` leaves 2 1, while `1 0 1` leaves 1 1 1 and later fails the shape check although its
  // values are the same.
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
    // Values index the three characters, so they must be 0, 1 or 2. Values 1 2 1 with word lengths
    // 2 1 give "1- 1".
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

namespace {

// The row as the netlist has it on `line`, without its comment and the blanks
// around it; rebuilt from its values where the text is not at hand.
std::string written_row(int line, const std::list<int>& values, const std::vector<std::size_t>& word_lengths) {
  std::string text = blif_source_line(line);
  text = text.substr(0, text.find('#'));
  const std::size_t first = text.find_first_not_of(" \t\v\f\r");
  if (first == std::string::npos) return row_text(values, word_lengths);
  // A continuation backslash is cut along with the trailing blanks: `  1- 1 \` gives "1- 1".
  return text.substr(first, text.find_last_not_of(" \t\v\f\r\\") + 1 - first);
}

[[noreturn]] void refuse_row(const class_blif_parser& reader, int line, const std::string& row) {
  const std::string expected_text =
      reader.table_inputs == 0 ? "the output 0 or 1 alone"
                               : "one word holding a value for each of its " + std::to_string(reader.table_inputs) +
                                     " inputs, then the output 0 or 1";
  blif_abort_at(line, "the row \"" + row + "\" of the table of " + reader.table_output + " is not " + expected_text);
}

}  // namespace

void blif_check_row(class_blif_parser& reader, const std::list<int>& values, int line) {
  const std::vector<std::size_t>& words = reader.row_word_lengths;
  // The shape is tested first, as it ensures that there is an output value to look at; a "-" is
  // refused there. The lengths are then cleared so that the next row starts afresh. A refused row
  // needs no such reset, because the process ends.
  if (has_shape_of_row(words, reader.table_inputs) && values.back() != 2) {
    reader.row_word_lengths.clear();
    return;
  }
  refuse_row(reader, line, written_row(line, values, words));
}

void blif_refuse_row(int line) {
  if (pblif_parser == nullptr) blif_abort_at(line, "a table row holds a byte other than 0, 1 and -");
  // Only the line is known here, so the table comes from the published reader, and there are no
  // values to rebuild the row from if its text is missing.
  refuse_row(*pblif_parser, line, written_row(line, {}, {}));
}

void blif_record_table(class_blif_parser& reader, const std::list<std::string>& names,
                       const std::list<std::list<int>>& rows) {
  const std::string& output = names.back();
  const blif_signal_layout& layout = reader.signal_layout;
  // The table of a clock buffer is dropped before the checks, so it yields no equation and its
  // output is not noted as tabulated.
  if (reader.clock.buffers.count(output)) return;
  const int line = reader.table_line;
  if (layout.is_input(output))
    blif_abort("error in blif definition: signal " + output + " is an input and cannot be defined by a table", line,
               "signal " + output + " is an input and cannot be defined by a table");
  if (layout.is_latch_output(output))
    blif_abort("error in blif definition: signal " + output + " is a latch output and cannot be defined by a table",
               line, "signal " + output + " is a latch output and cannot be defined by a table");
  // insert both records the output and reports whether it was already there.
  if (!reader.tabulated_signals.insert(output).second)
    blif_abort("error in blif definition: second table for signal " + output, line,
               "second table for signal " + output);

  class_equation_blif table;
  std::list<std::string> table_names(names);
  std::list<std::list<int>> table_rows(rows);
  table.add_vars(table_names);
  table.add_pla(table_rows);
  // Set before the conversion, whose refusals name this line.
  table.line = line;
  table.bddexpression_convert(reader.declaration->wood_associee());
}

void blif_build_automaton(class_blif_parser& reader) {
  bddpp_manager* manager = reader.declaration->manager_associe();
  // Must come after the last latch and table, as the initial values and the declaration are handed
  // over here.
  reader.automaton = new b_automaton(reader.declaration, reader.initial_values, manager->Bdd_one(), manager->Bdd_zero());
  std::cerr << "parsing terminated ..." << std::endl;
  reader.ready = 0;
}
