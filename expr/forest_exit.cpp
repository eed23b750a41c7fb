/*
 * Ends the process after a fatal message, and grows a table capacity by doubling under a fixed
 * limit.
 */
#include "expr/forest_exit.h"

#include <cstdlib>
#include <iostream>

namespace {
// 2^29 - 1: a table of 2^29 entries is already too large.
constexpr long largest_capacity = 536870911;
}  // namespace

void forest_fatal_exit(const char* first_line) {
  std::cerr << first_line << std::endl;
  std::cerr << "program aborted ..." << std::endl;
  std::cout.flush();
  std::exit(1);
}

long doubled_table_capacity(long capacity, long needed, bool limit_checked_before_doubling) {
  while (capacity < needed) {
    // From 2^28 with 2^29 needed, this check passes and 2^29 is returned; the check after doubling
    // returns 0.
    if (limit_checked_before_doubling && capacity > largest_capacity) return 0;
    capacity *= 2;
    if (!limit_checked_before_doubling && capacity > largest_capacity) return 0;
  }
  return capacity;
}
