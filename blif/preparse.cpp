#include "blif/parse_blif.h"

#include "automaton/b_automaton.h"
#include "bdd/bddpp.h"
#include "blif/latch_clocking.h"
#include "blif/netlist_words.h"
#include "blif/reader_errors.h"
#include "expr/Bddexpression.h"
#include "util/list_helpers.h"

#include <algorithm>
#include <iostream>
#include <list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace {

// The signal names of a netlist, sorted by the role the words around them
// give them.
struct netlist_signals {
  std::set<std::string> inputs;
  std::set<std::string> outputs;
  std::set<std::string> locals;
  std::list<std::string> current_states;  // second word of each latch
  std::list<std::string> next_states;     // first word of each latch
  std::set<std::string> latch_outputs;
  std::set<std::string> latch_inputs;
  std::list<blif_latch_fields> latches;
  /// Names that feed logic: those of the tables, the outputs, the latch inputs.
  std::set<std::string> logic_names;
  std::set<std::string> table_outputs;
  /// Table inputs and latch inputs, with the line of their first use.
  std::map<std::string, int> used;
};

enum reading_state {
  before_model,
  in_model_header,
  in_inputs,
  in_outputs,
  in_statements,
  in_latch,
  latch_output,
  latch_options,
  latch_control,
  latch_initial,
  after_end
};

bool starts_like_a_row(const std::string& word) {
  return !word.empty() && ((word[0] >= '0' && word[0] <= '9') || word[0] == '-');
}

// Timing and area annotations of synthesis tools: their lines carry no logic.
bool is_annotation(const std::string& word) {
  static const std::set<std::string> annotations = {
      ".wire_load_slope", ".default_input_arrival",   ".input_arrival", ".default_output_required",
      ".output_required", ".default_input_drive",     ".input_drive",   ".default_output_load",
      ".output_load",     ".default_max_input_load",  ".max_input_load", ".area",
      ".delay",           ".cycle",                   ".clock"};
  return annotations.count(word) != 0;
}

// The signal list of the .names statement being read: its last name is the
// signal the table defines, the others are used.
class table_names {
 public:
  void start() {
    names_.clear();
    open_ = true;
  }
  void add(const std::string& name, int line) {
    if (open_) names_.emplace_back(name, line);
  }
  void close(netlist_signals& signals) {
    if (open_ && !names_.empty()) {
      signals.table_outputs.insert(names_.back().first);
      names_.pop_back();
      for (const auto& name : names_) signals.used.emplace(name.first, name.second);
    }
    names_.clear();
    open_ = false;
  }

 private:
  std::list<std::pair<std::string, int>> names_;
  bool open_ = false;
};

bool is_directive(const std::string& word) { return !word.empty() && word[0] == '.'; }

bool is_known(netlist_signals& signals, const std::string& word) {
  return item_in(signals.inputs, word) || item_in(signals.outputs, word) || item_in(signals.latch_outputs, word);
}

// A word of a .names line, or the word that ends a latch line. A name is part
// of the table's signal list, and a local signal unless an earlier
// declaration gave it its role.
void handle_statement_word(netlist_signals& signals, table_names& table, reading_state& state,
                           const std::string& word, int line) {
  if (word == ".end") {
    state = after_end;
  } else if (word == ".latch") {
    state = in_latch;
  } else if (word == ".names") {
    state = in_statements;
    table.start();
  } else if (!starts_like_a_row(word)) {
    table.add(word, line);
    signals.logic_names.insert(word);
    if (!is_known(signals, word)) signals.locals.insert(word);
  }
}

void add_latch_signals(netlist_signals& signals, const blif_latch_fields& latch) {
  signals.latch_inputs.insert(latch.input);
  signals.next_states.push_back(latch.input);
  signals.latch_outputs.insert(latch.output);
  signals.current_states.push_back(latch.output);
  signals.logic_names.insert(latch.input);
}

// Takes `word` as the next field of the latch being read, moving `state` on;
// false when the latch line is over and `word` belongs to what follows. The
// words carry no line ends, so a field is known by its place and its form: a
// type word, then any control name, then an initial value, which starts like
// a row. A line that the grammar cannot read either is left for it to report.
bool take_latch_field(netlist_signals& signals, reading_state& state, const std::string& word) {
  blif_latch_fields& latch = signals.latches.back();
  const bool ends_line = is_directive(word);
  switch (state) {
    case latch_output:
      if (ends_line || starts_like_a_row(word)) {
        signals.latches.pop_back();
        return false;
      }
      latch.output = word;
      add_latch_signals(signals, latch);
      state = latch_options;
      return true;
    case latch_options:
      if (ends_line) return false;
      if (starts_like_a_row(word)) {
        latch.initial = word;
        state = in_statements;
        return true;
      }
      latch.type = word;
      state = latch_control;
      return true;
    case latch_control:
      if (ends_line || starts_like_a_row(word)) {
        latch.well_formed = false;
        return false;
      }
      latch.control = word;
      state = latch_initial;
      return true;
    default:
      if (!starts_like_a_row(word)) return false;
      latch.initial = word;
      state = in_statements;
      return true;
  }
}

netlist_signals read_signals(netlist_words& file) {
  netlist_signals signals;
  table_names table;
  reading_state state = before_model;
  std::string word;
  while (!file.at_end()) {
    // With no word left the previous one stays in place, so the last word of
    // a file ending in white space is handled twice.
    file.next(word);
    if (word == "\\") file.next(word);
    if (state != after_end && is_annotation(word)) {
      file.skip_annotation();
      continue;
    }
    if (is_directive(word) || starts_like_a_row(word)) table.close(signals);
    // The grammar pass refuses a second model; its words must not mix with
    // the first model's signals meanwhile.
    if (state != before_model && word == ".model") break;
    switch (state) {
      case before_model:
        if (word == ".model") state = in_model_header;
        break;
      case in_model_header:
      case in_inputs:
      case in_outputs:
        if (word == ".inputs") state = in_inputs;
        else if (word == ".outputs") state = in_outputs;
        else if (word == ".names") state = in_statements;
        else if (word == ".latch") state = in_latch;
        else if (word == ".end") state = after_end;
        else if (state == in_inputs) signals.inputs.insert(word);
        else if (state == in_outputs) signals.outputs.insert(word);
        if (word == ".names") table.start();
        break;
      case in_statements:
        handle_statement_word(signals, table, state, word, file.line());
        break;
      case in_latch:
        if (word == ".end") {
          state = after_end;
        } else if (word == ".names") {
          state = in_statements;
          table.start();
        } else {
          signals.latches.push_back({word, "", "", "", ""});
          signals.used.emplace(word, file.line());
          state = latch_output;
        }
        break;
      case latch_output:
      case latch_options:
      case latch_control:
      case latch_initial:
        if (take_latch_field(signals, state, word)) break;
        state = in_statements;
        handle_statement_word(signals, table, state, word, file.line());
        break;
      case after_end:
        std::cerr << "preparsing file ..." << std::endl;
        break;
    }
  }
  return signals;
}

std::set<std::string> common_names(const std::set<std::string>& a, const std::set<std::string>& b) {
  return priv(a, priv(a, b));
}

void report_conflict(const std::string& title, const std::set<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ",") + name;
  std::cerr << "PARSING ERROR: " << title << std::endl;
  std::cerr << " --> Found Signal(s): {" << list << "}" << std::endl;
  std::cerr << std::endl;
}

// The copies of the layout repeat their source signal.
void define_copies(b_autom_dec& declaration, const blif_signal_layout& layout) {
  bddpp_manager* manager = declaration.manager_associe();
  Bddexpressionwood* wood = declaration.wood_associee();
  for (const auto& copy : layout.copies)
    new Bddexpression(copy.first, wood, manager->Bdd_var_by_name(copy.first),
                      manager->Bdd_var_by_name(copy.second), 0, 0);
}

// A NUL byte is refused before any of the netlist's words could become a
// signal.
std::string text_of_netlist(std::istream& netlist) {
  std::ostringstream text;
  text << netlist.rdbuf();
  std::string content = text.str();
  const std::size_t nul = content.find('\0');
  if (nul != std::string::npos)
    blif_abort("error in blif definition: line " + std::to_string(1 + std::count(content.begin(), content.begin() + nul, '\n')) +
               ": a NUL byte, the file is binary and not a BLIF netlist");
  return content;
}

bool is_driven(netlist_signals& signals, const std::string& name) {
  return item_in(signals.inputs, name) || item_in(signals.latch_outputs, name) || item_in(signals.table_outputs, name);
}

// A name used but driven by nothing would read as a free input, an automaton
// that is not the circuit's. An output is declared: it is taken as 0 instead.
void refuse_undriven_signals(netlist_signals& signals) {
  for (const auto& use : signals.used) {
    if (is_driven(signals, use.first) || item_in(signals.outputs, use.first)) continue;
    blif_abort("error in blif definition: line " + std::to_string(use.second) + ": signal " + use.first +
               " is used but is not an input, a latch output or the output of a table");
  }
}

void warn_undriven_outputs(netlist_signals& signals) {
  for (const std::string& output : signals.outputs)
    if (!is_driven(signals, output)) blif_warn("output " + output + " is driven by nothing, it is the constant 0");
}

// The tables that read an undriven output see the same 0 as the outputs.
void define_undriven_outputs(b_autom_dec& declaration, netlist_signals& signals) {
  bddpp_manager* manager = declaration.manager_associe();
  Bddexpressionwood* wood = declaration.wood_associee();
  for (const std::string& output : signals.outputs)
    if (!is_driven(signals, output))
      new Bddexpression(output, wood, manager->Bdd_var_by_name(output), manager->Bdd_zero(), 0, 0);
}

// The clock of the latches is no data input: the automaton takes one step per
// clock cycle.
std::string find_the_clock(const netlist_signals& signals) {
  std::set<std::string> logic_names = signals.logic_names;
  logic_names.insert(signals.outputs.begin(), signals.outputs.end());
  return blif_latch_clock(signals.latches, signals.inputs, logic_names);
}

void leave_out_the_clock(netlist_signals& signals, const std::string& clock) {
  if (clock.empty()) return;
  signals.inputs.erase(clock);
  std::cerr << "note: " << clock << " is the clock of the latches, not an input of the automaton" << std::endl;
}

}  // namespace

int class_blif_parser::preparse(const char* file_name) {
  std::ifstream file(file_name, std::ios::binary);
  return preparse(file_name, file);
}

int class_blif_parser::preparse(const char* file_name, std::istream& netlist) {
  netlist_file = file_name;
  netlist_words words(text_of_netlist(netlist));
  netlist_signals signals = read_signals(words);
  const std::string clock = find_the_clock(signals);
  blif_check_initial_values(signals.latches);
  leave_out_the_clock(signals, clock);

  // Latches may be declared after the tables that use them.
  signals.locals = priv(priv(signals.locals, signals.latch_outputs), signals.latch_inputs);

  ready = 0;
  std::set<std::string> overlap = common_names(signals.inputs, signals.outputs);
  if (!overlap.empty()) {
    report_conflict("sets of inputs and outputs are not exclusive !", overlap);
    return 1;
  }
  std::set<std::string> shared_latch_outputs = blif_repeated_latch_outputs(signals.current_states);
  if (!shared_latch_outputs.empty()) {
    report_conflict("several latches have the same output !", shared_latch_outputs);
    return 1;
  }
  std::set<std::string> driven_twice = blif_latch_outputs_among_inputs(signals.current_states, signals.inputs);
  if (!driven_twice.empty()) {
    report_conflict("latch outputs are also inputs !", driven_twice);
    return 1;
  }

  refuse_undriven_signals(signals);
  warn_undriven_outputs(signals);

  signal_layout = blif_lay_out_signals(signals.current_states, signals.next_states, signals.inputs,
                                       signals.outputs, signals.locals);
  declaration = new b_autom_dec(signal_layout.current_state_variables, signal_layout.next_state_variables,
                                signal_layout.inputs, signal_layout.outputs, signal_layout.locals);
  define_copies(*declaration, signal_layout);
  define_undriven_outputs(*declaration, signals);
  // Latches the grammar pass never sees keep 0.
  initial_values = new int[signals.latch_outputs.size()]();
  ready = 1;
  return 1;
}
