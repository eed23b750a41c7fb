#include "blif/parse_blif.h"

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

class_blif_parser::~class_blif_parser() = default;

int class_blif_parser::parse(std::fstream& log, int level) {
  log_stream = &log;
  debug_level = level;
  return blifparse();
}
