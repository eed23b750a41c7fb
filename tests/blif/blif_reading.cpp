/*
 * Runs the netlist reader on a text and returns what it leaves behind: the reader, its result, its
 * log and, if asked, its error output. Both entry points go through run, which writes the text to
 * a file and preparses it; read_netlist then also runs the grammar. The table functions turn the
 * functions read into strings that tests can compare.
 */
#include "blif_reading.h"

#include "automaton/b_automaton.h"
#include "bdd/bddpp.h"
#include "blif/lex_blif.h"
#include "expr/Bddexpression.h"
#include "support/run_process.h"

#include <gtest/gtest.h>

#include <fstream>

namespace blif_test {

namespace {

reading run(const std::string& text, int trace_level, bool capture_stderr, const std::string& directory,
            bool grammar_pass) {
  const std::string folder = directory.empty() ? netfold_test::make_temporary_directory() : directory;
  const std::string netlist = folder + "/net.blif";
  const std::string log_name = folder + "/net.log";
  netfold_test::write_file(netlist, text);
  // The newline mode is a global of the lexer, so it is reset lest an earlier reading affect this
  // one.
  lex_blif_newline_mode = 0;

  reading outcome;
  std::ifstream in(netlist);
  std::fstream log(log_name, std::ios::out | std::ios::trunc);
  outcome.reader = new class_blif_parser;
  blifFlexLexer lexer(&in, &log);
  outcome.reader->lexer = &lexer;
  if (capture_stderr) testing::internal::CaptureStderr();
  // Messages name the netlist "net.blif", whatever the folder.
  std::ifstream netlist_text(netlist);
  outcome.reader->preparse("net.blif", netlist_text);
  if (grammar_pass) {
    // The preparse has its own stream, so the lexer starts here on in, still at the beginning of
    // the file.
    lexer.yyrestart(&in);
    outcome.result = outcome.reader->parse(log, trace_level);
  }
  if (capture_stderr) outcome.err = testing::internal::GetCapturedStderr();
  // The lexer is local while the reader is handed to the caller, so the pointer is cleared before
  // it dangles.
  outcome.reader->lexer = nullptr;
  // Closing flushes the buffer; otherwise the file read next could lack the end of the log.
  log.close();
  outcome.log = netfold_test::read_file(log_name);
  return outcome;
}

}  // namespace

reading read_netlist(const std::string& text, int trace_level, bool capture_stderr, const std::string& directory) {
  return run(text, trace_level, capture_stderr, directory, true);
}

reading preparse_netlist(const std::string& text) { return run(text, 0, true, "", false); }

std::vector<std::string> variable_names(bddpp_manager& manager) {
  std::vector<std::string> names;
  for (long index = 0; index < manager.nb_vars; ++index) names.push_back(manager.Name_var_by_index(index));
  return names;
}

std::string truth_table(bddpp_manager& manager, const bdd& f, const std::vector<std::string>& variables) {
  std::string table;
  const std::size_t count = variables.size();
  // Variables not listed stay at 2, open. If the value depends on one of them, the table shows
  // '?'.
  std::vector<int> literals(manager.nb_vars, 2);
  for (unsigned long assignment = 0; assignment < (1ul << count); ++assignment) {
    for (std::size_t i = 0; i < count; ++i) {
      long index = manager.Index_var_by_name(variables[i]);
      if (index < 0) return "unknown variable " + variables[i];
      // The first listed variable is the highest bit, so columns run as in a written table: for
      // {a, b}, the AND gives "0001".
      literals[index] = (assignment >> (count - 1 - i)) & 1;
    }
    int value = manager.Bdd_eval_for_literal(f, literals.data());
    table += value == 2 ? '?' : static_cast<char>('0' + value);
  }
  return table;
}

std::string equation_table(class_blif_parser& reader, const std::string& name,
                           const std::vector<std::string>& variables) {
  Bddexpressionwood* wood = reader.declaration->wood;
  long index = wood->manager->Index_var_by_name(name);
  if (index < 0) return "unknown variable " + name;
  // The table is indexed by variable index; a null entry means the variable has no equation.
  Bddexpression* equation = wood->Exp_table()[index];
  if (!equation) return "none";
  return truth_table(*wood->manager, equation->BddExp, variables);
}

}  // namespace blif_test
