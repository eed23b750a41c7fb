#ifndef NETFOLD_BLIF_PARSE_BLIF_H
#define NETFOLD_BLIF_PARSE_BLIF_H

// The BLIF reader: a pre-parse that declares every signal of the netlist,
// then a grammar pass that turns latches and tables into the automaton.

#include "blif/latch_clocking.h"
#include "blif/signal_layout.h"

#include <cstddef>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

class b_autom_dec;
class b_automaton;
class blifFlexLexer;

/// The reader shared by the two passes over one netlist.
class class_blif_parser {
 public:
  /// Makes this object the reader that pblif_parser points to.
  class_blif_parser();
  /// Releases nothing: the declaration and the automaton outlive the reader.
  /// Messages no longer quote its netlist.
  ~class_blif_parser();

  /// Reads the named netlist word by word and builds `declaration` and
  /// `initial_values`. Always returns 1; `ready` tells whether it worked.
  int preparse(const char* file_name);
  /// The same over the text of `netlist`, which `file_name` names in messages.
  int preparse(const char* file_name, std::istream& netlist);

  /// Both passes over `netlist`, which `file_name` names in messages: a
  /// scanner over it that copies what it skips to `log` becomes `lexer`,
  /// the pre-parse reads it, and the grammar pass reads it again from its
  /// start. What parse returns.
  int read(std::istream& netlist, const char* file_name, std::fstream& log);
  /// Runs the grammar pass over the tokens of `lexer`, tracing reductions to
  /// `log` when `debug_level` is 1. 0: `automaton` is built; 1: syntax error;
  /// 2: parser stack exhausted.
  int parse(std::fstream& log, int debug_level);

  /// 1 once the pre-parse has built the declaration, 0 otherwise and again
  /// once the automaton is built.
  int ready;
  int debug_level;
  std::fstream* log_stream;
  /// The scanner over the netlist, set by the caller.
  blifFlexLexer* lexer;
  b_autom_dec* declaration;
  b_automaton* automaton;
  /// One initial value per latch, by the index of its current-state variable.
  int* initial_values;

  /// Whether latches without an initial value 0 or 1 are read (as unknown,
  /// 2): a reset gives them their value.
  bool accept_unset_initial_values = false;

  /// How the netlist's signals map onto the declaration's variables.
  blif_signal_layout signal_layout;
  /// The netlist the pre-parse read, named again when a syntax error is
  /// reported; empty until then.
  std::string netlist_file;
  /// The netlist's text, kept for the messages that quote it.
  std::string netlist_text;
  /// The clock of the latches and the tables that only pass it on to latch
  /// controls: none is an input of the automaton, and the grammar pass
  /// leaves the tables out.
  blif_clock clock;
  /// Signals that a table of the grammar pass has defined so far.
  std::set<std::string> tabulated_signals;
  /// The table whose rows the grammar pass is reading: its output, the
  /// number of its inputs and the line of its signal list.
  std::string table_output;
  std::size_t table_inputs = 0;
  int table_line = 0;
  /// The number of values in each word of the row being read.
  std::vector<std::size_t> row_word_lengths;
};

/// The reader of the run; the grammar actions reach it only through here.
extern class_blif_parser* pblif_parser;

/// The generated LALR(1) parser over the reader's scanner.
int blifparse();

/// Writes `message` and a line feed to standard error, then, when the
/// pre-parse has named the netlist, the line where the parser stopped.
void bliferror(const char* message);

/// At level 1 writes the trace line "a[,b] --> message" to `out` and flushes
/// it (",b" only when b is not 1); at any other level writes nothing.
void blif_debuger_law(int a, int b, const std::string& message, int level, std::ostream& out);

#endif
