#include "blif/parse_blif.h"

#include "automaton/b_automaton.h"
#include "bdd/bddpp.h"
#include "blif/directives.h"
#include "blif/latch_clocking.h"
#include "blif/netlist_words.h"
#include "blif/reader_errors.h"
#include "expr/Bddexpression.h"
#include "util/list_helpers.h"

#include <algorithm>
#include <functional>
#include <iostream>
#include <list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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
  std::set<std::string> table_outputs;
  /// The tables by the signal they define (the first, should there be two).
  std::map<std::string, blif_table_words> tables;
  /// Table inputs and latch inputs, with the line of their first use.
  std::map<std::string, int> used;
  /// Inputs and outputs, with the line of their last declaration.
  std::map<std::string, int> declared_at;
};

enum reading_state {
  before_model,
  in_model_header,
  in_inputs,
  in_outputs,
  in_table_names,
  in_table_rows,
  in_latch,
  // A line that continues a header line without a backslash: the grammar
  // pass refuses it.
  in_stray_line,
  after_end
};

// The .names statement being read: its signal list, whose last name is the
// signal the table defines while the others are used, then its rows.
class table_names {
 public:
  void start(int line) {
    table_ = blif_table_words{};
    table_.line = line;
    lines_.clear();
    open_ = true;
  }
  void add(const std::string& name, int line) {
    if (!open_) return;
    table_.names.push_back(name);
    lines_.push_back(line);
  }
  void add_row_word(const std::string& word) {
    if (open_) table_.row_words.push_back(word);
  }
  void close(netlist_signals& signals) {
    if (open_ && !table_.names.empty()) {
      const std::string& output = table_.names.back();
      signals.table_outputs.insert(output);
      for (std::size_t i = 0; i + 1 < table_.names.size(); ++i) signals.used.emplace(table_.names[i], lines_[i]);
      signals.tables.emplace(output, table_);
    }
    open_ = false;
  }

 private:
  blif_table_words table_;
  std::vector<int> lines_;
  bool open_ = false;
};

bool is_known(netlist_signals& signals, const std::string& word) {
  return item_in(signals.inputs, word) || item_in(signals.outputs, word) || item_in(signals.latch_outputs, word);
}

// A name of a .names line is part of the table's signal list, and a local
// signal unless an earlier declaration gave it its role.
void add_table_name(netlist_signals& signals, table_names& table, const std::string& word, int line) {
  table.add(word, line);
  if (!is_known(signals, word)) signals.locals.insert(word);
}

void add_latch_signals(netlist_signals& signals, const blif_latch_fields& latch) {
  signals.latch_inputs.insert(latch.input);
  signals.next_states.push_back(latch.input);
  signals.latch_outputs.insert(latch.output);
  signals.current_states.push_back(latch.output);
  signals.used.emplace(latch.input, latch.line);
}

const char* const latch_form = ".latch <input> <output> [<type> <control>] [<initial value>]";

// The words of a latch line, known by their number: two names, then a type
// and a control, an initial value, or both.
blif_latch_fields latch_of_line(const std::vector<std::string>& words, int line) {
  if (words.size() < 2 || words.size() > 5)
    blif_abort_at(line, "a latch line has " + std::to_string(words.size()) + " words after .latch; it is written " +
                            latch_form);
  blif_latch_fields latch{words[0], words[1], "", "", ""};
  latch.line = line;
  if (words.size() >= 4) {
    latch.type = words[2];
    latch.control = words[3];
  }
  if (words.size() % 2 == 1) latch.initial = words.back();
  static const std::set<std::string> initial_values = {"0", "1", "2", "3"};
  if (!latch.initial.empty() && initial_values.count(latch.initial) == 0)
    blif_abort_at(line, "the initial value " + latch.initial + " of latch " + latch.output +
                            " is none of 0, 1, 2 (don't care) and 3 (unknown)");
  return latch;
}

// The latch line being read, entered once it is over.
class latch_line {
 public:
  void start(int line) {
    words_.clear();
    line_ = line;
    open_ = true;
  }
  void add(const std::string& word) { words_.push_back(word); }
  void close(netlist_signals& signals) {
    if (!open_) return;
    open_ = false;
    signals.latches.push_back(latch_of_line(words_, line_));
    add_latch_signals(signals, signals.latches.back());
  }

 private:
  std::vector<std::string> words_;
  int line_ = 0;
  bool open_ = false;
};

// Words that begin with "." and that the reader does not read: refused, or,
// for annotations, skipped with their line. True when the word was skipped.
bool skip_or_refuse_directive(netlist_words& file, const std::string& word) {
  switch (blif_directive_kind(word)) {
    case blif_directive::annotation:
      file.skip_annotation();
      return true;
    case blif_directive::unsupported:
      blif_refuse_directive(word, file.rest_of_line(), file.line());
    case blif_directive::keyword:
      return false;
    case blif_directive::none:
      break;
  }
  if (file.starts_line() && word[0] == '.') blif_refuse_directive(word, "", file.line());
  return false;
}

bool is_header(reading_state state) {
  return state == in_model_header || state == in_inputs || state == in_outputs || state == in_latch;
}

void record_declared(netlist_signals& signals, std::set<std::string>& names, const std::string& word, int line) {
  names.insert(word);
  signals.declared_at[word] = line;
}

// Reads the signal names of the netlist. A statement ends where a keyword
// comes; a table's names end with their line, and the lines after them, up
// to the next keyword, are its rows.
netlist_signals read_signals(netlist_words& file) {
  netlist_signals signals;
  table_names table;
  latch_line latch;
  reading_state state = before_model;
  std::string word;
  while (!file.at_end()) {
    // With no word left the previous one stays in place, so the last word of
    // a file ending in white space is handled twice.
    bool read = file.next(word);
    if (word == "\\") read = file.next(word);
    if (state == after_end) {
      std::cerr << "preparsing file ..." << std::endl;
      continue;
    }
    if (!read || skip_or_refuse_directive(file, word)) continue;
    const bool keyword = blif_directive_kind(word) == blif_directive::keyword;
    if (keyword) table.close(signals);
    if (keyword) latch.close(signals);
    if (state == in_table_names && !keyword && file.starts_line()) state = in_table_rows;
    if (is_header(state) && !keyword && file.starts_line()) {
      latch.close(signals);
      state = in_stray_line;
    }
    // The grammar pass refuses a second model; its words must not mix with
    // the first model's signals meanwhile.
    if (state != before_model && word == ".model") break;
    if (keyword) {
      if (state == before_model && word != ".model") continue;
      if (word == ".model") state = in_model_header;
      else if (word == ".inputs") state = in_inputs;
      else if (word == ".outputs") state = in_outputs;
      else if (word == ".names") state = in_table_names;
      else if (word == ".latch") state = in_latch;
      else if (word == ".end") state = after_end;
      if (word == ".names") table.start(file.line());
      if (word == ".latch") latch.start(file.line());
      continue;
    }
    switch (state) {
      case in_inputs:
        record_declared(signals, signals.inputs, word, file.line());
        break;
      case in_outputs:
        record_declared(signals, signals.outputs, word, file.line());
        break;
      case in_table_names:
        add_table_name(signals, table, word, file.line());
        break;
      case in_table_rows:
        table.add_row_word(word);
        break;
      case in_latch:
        latch.add(word);
        break;
      default:
        break;
    }
  }
  table.close(signals);
  latch.close(signals);
  return signals;
}

std::set<std::string> common_names(const std::set<std::string>& a, const std::set<std::string>& b) {
  return priv(a, priv(a, b));
}

// `places` gives each name's line and what is wrong with it there.
void report_conflict(const std::string& title, const std::set<std::string>& names,
                     const std::function<std::string(const std::string&, int&)>& place) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ",") + name;
  std::cerr << "PARSING ERROR: " << title << std::endl;
  std::cerr << " --> Found Signal(s): {" << list << "}" << std::endl;
  std::cerr << std::endl;
  for (const std::string& name : names) {
    int line = 0;
    const std::string what = place(name, line);
    if (line > 0) std::cerr << blif_located(line, what) << std::endl;
  }
}

int line_of(const std::map<std::string, int>& lines, const std::string& name) {
  auto found = lines.find(name);
  return found == lines.end() ? 0 : found->second;
}

// The line of the latch of `output` named last: the one that repeats it.
int latch_line_of(const netlist_signals& signals, const std::string& output) {
  int line = 0;
  for (const blif_latch_fields& latch : signals.latches)
    if (latch.output == output) line = latch.line;
  return line;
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
void refuse_binary_text(const std::string& text) {
  const std::size_t nul = text.find('\0');
  if (nul == std::string::npos) return;
  blif_abort_at(1 + static_cast<int>(std::count(text.begin(), text.begin() + nul, '\n')),
                "a NUL byte, the file is binary and not a BLIF netlist");
}

std::string text_of_netlist(std::istream& netlist) {
  std::ostringstream text;
  text << netlist.rdbuf();
  return text.str();
}

bool is_driven(netlist_signals& signals, const std::string& name) {
  return item_in(signals.inputs, name) || item_in(signals.latch_outputs, name) || item_in(signals.table_outputs, name);
}

// A name used but driven by nothing would read as a free input, an automaton
// that is not the circuit's. An output is declared: it is taken as 0 instead.
void refuse_undriven_signals(netlist_signals& signals) {
  for (const auto& use : signals.used) {
    if (is_driven(signals, use.first) || item_in(signals.outputs, use.first)) continue;
    blif_abort_at(use.second, "signal " + use.first +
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
// clock cycle. The buffers that pass it on go with it.
blif_clock find_the_clock(const netlist_signals& signals) {
  return blif_latch_clock(signals.latches, signals.inputs, signals.tables, signals.outputs, signals.latch_inputs);
}

void leave_out_the_clock(netlist_signals& signals, const blif_clock& clock) {
  if (clock.input.empty()) return;
  signals.inputs.erase(clock.input);
  signals.used.erase(clock.input);
  for (const std::string& buffer : clock.buffers) {
    signals.locals.erase(buffer);
    signals.table_outputs.erase(buffer);
    signals.used.erase(buffer);
  }
  std::cerr << "note: " << clock.input << " is the clock of the latches, not an input of the automaton" << std::endl;
}

}  // namespace

int class_blif_parser::preparse(const char* file_name) {
  std::ifstream file(file_name, std::ios::binary);
  return preparse(file_name, file);
}

int class_blif_parser::preparse(const char* file_name, std::istream& netlist) {
  netlist_file = file_name;
  netlist_text = text_of_netlist(netlist);
  blif_set_netlist(netlist_file, netlist_text);
  refuse_binary_text(netlist_text);
  netlist_words words(netlist_text);
  netlist_signals signals = read_signals(words);
  clock = find_the_clock(signals);
  if (!accept_unset_initial_values) blif_check_initial_values(signals.latches);
  leave_out_the_clock(signals, clock);

  // Latches may be declared after the tables that use them.
  signals.locals = priv(priv(signals.locals, signals.latch_outputs), signals.latch_inputs);

  ready = 0;
  std::set<std::string> overlap = common_names(signals.inputs, signals.outputs);
  if (!overlap.empty()) {
    report_conflict("sets of inputs and outputs are not exclusive !", overlap, [&](const std::string& name, int& line) {
      line = line_of(signals.declared_at, name);
      return "signal " + name + " is both an input and an output";
    });
    return 1;
  }
  std::set<std::string> shared_latch_outputs = blif_repeated_latch_outputs(signals.current_states);
  if (!shared_latch_outputs.empty()) {
    report_conflict("several latches have the same output !", shared_latch_outputs,
                    [&](const std::string& name, int& line) {
                      line = latch_line_of(signals, name);
                      return "a second latch has the output " + name;
                    });
    return 1;
  }
  std::set<std::string> driven_twice = blif_latch_outputs_among_inputs(signals.current_states, signals.inputs);
  if (!driven_twice.empty()) {
    report_conflict("latch outputs are also inputs !", driven_twice, [&](const std::string& name, int& line) {
      line = latch_line_of(signals, name);
      return "latch output " + name + " is also an input";
    });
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
