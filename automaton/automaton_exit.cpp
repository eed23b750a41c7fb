/*
 * Ends the process on a fatal error, flushing pending normal output first.
 */
#include "automaton/automaton_exit.h"

#include <cstdlib>
#include <iostream>

void automaton_fatal_exit(const std::string& message) {
  std::cerr << message << std::endl;
  std::cout.flush();
  std::exit(1);
}
