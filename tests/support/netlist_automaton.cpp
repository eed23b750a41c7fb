#include "support/netlist_automaton.h"

#include "blif/lex_blif.h"
#include "blif/parse_blif.h"

#include <cstdlib>
#include <fstream>
#include <iostream>

namespace netfold_test {

// The scanner reads from the stream and the automaton stays in the reader
// until the process ends.
b_automaton& read_sorted_automaton(const std::string& path) {
  static std::fstream netlist(path, std::ios::in);
  static std::fstream log("/dev/null", std::ios::out);
  static class_blif_parser reader;
  reader.lexer = new blifFlexLexer(&netlist, &log);
  reader.preparse(path.c_str());
  reader.lexer->yyrestart(&netlist);
  if (reader.parse(log, 0) != 0) {
    std::cout << "cannot read " << path << std::endl;
    std::exit(3);
  }
  b_automaton& automaton = *reader.automaton;
  automaton.sort();
  return automaton;
}

}  // namespace netfold_test
