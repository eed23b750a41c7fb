/*
 * Prints the message, then exits without destroying the callers' local objects.
 */
#include "fsm/fsm_exit.h"

#include <cstdlib>
#include <iostream>

void fsm_fatal_exit(const std::string& message, int exit_code) {
  std::cerr << message << std::endl;
  std::cout.flush();
  std::exit(exit_code);
}
