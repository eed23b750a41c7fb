/*
 * Ends the process by std::exit, so atexit handlers still run.
 */
#include "driver/driver_exit.h"

#include <cstdlib>
#include <iostream>

void driver_exit(int exit_code) {
  std::cout.flush();
  // No stack unwinding: callers' local objects are not destroyed.
  std::exit(exit_code);
}
