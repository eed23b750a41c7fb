/*
 * Runs the two passes over a netlist: read lets preparse go through the stream, rewinds it and
 * then starts the grammar. The constructor publishes the newest reader in pblif_parser.
 */
#include "blif/parse_blif.h"

#include "blif/lex_blif.h"
#include "blif/reader_errors.h"

class_blif_parser* pblif_parser = nullptr;

class_blif_parser::class_blif_parser()
    : ready(0),
      debug_level(0),
      log_stream(nullptr),
      lexer(nullptr),
      declaration(nullptr),
      automaton(nullptr),
      initial_values(nullptr) {
  pblif_parser = this;
}

class_blif_parser::~class_blif_parser() { blif_forget_netlist(netlist_text); }

int class_blif_parser::read(std::istream& netlist, const char* file_name, std::fstream& log) {
  lexer = new blifFlexLexer(&netlist, &log);
  preparse(file_name, netlist);
  // The state bits must go before the rewind, as seekg does nothing on a failed stream.
  netlist.clear();
  netlist.seekg(0);
  lexer->yyrestart(&netlist);
  return parse(log, 0);
}

int class_blif_parser::parse(std::fstream& log, int level) {
  log_stream = &log;
  debug_level = level;
  return blifparse();
}
