#ifndef NETFOLD_TESTS_SUPPORT_KISS_TABLE_H
#define NETFOLD_TESTS_SUPPORT_KISS_TABLE_H

// The lines of a KISS2 state table as the tests check them.

#include <string>
#include <vector>

namespace netfold_test {

/// One line of the table's body.
struct kiss_line {
  std::string inputs;  ///< '0', '1' or '-' per input, first input first
  int current;
  int next;
  std::string outputs;
};

/// The lines of the table, without its comments, header and end.
std::vector<kiss_line> kiss_lines(const std::string& table);

/// Whether the input column holds for the input vector whose bit i is the
/// value of input i.
bool column_holds(const std::string& column, unsigned long vector);

}  // namespace netfold_test

#endif
