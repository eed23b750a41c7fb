#include "blif/reader_errors.h"

#include <cstdlib>
#include <iostream>

void blif_abort(const std::string& message) {
  std::cerr << message << std::endl;
  std::exit(1);
}
