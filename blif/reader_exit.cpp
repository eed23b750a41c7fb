#include "blif/reader_errors.h"

#include <cstdlib>
#include <iostream>

// Alone in its file, so that every refusal of the reader, wherever it is
// made, calls it from outside: the fuzzer replaces it at link time.
void blif_abort(const std::string& message) {
  std::cerr << message << std::endl;
  std::exit(1);
}
