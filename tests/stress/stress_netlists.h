#ifndef NETFOLD_TESTS_STRESS_STRESS_NETLISTS_H
#define NETFOLD_TESTS_STRESS_STRESS_NETLISTS_H

// Netlists that are deep or wide rather than large in states, for the limits
// of recursion depth and of the growth of time with size.

#include <string>

namespace netfold_stress {

/// Input a, then `length` buffers in a chain, the last one the output y.
std::string buffer_chain(int length);

/// One table over `width` inputs: y is their AND.
std::string wide_table(int width);

/// One table over `input_count` inputs with `rows` rows: the rows are the
/// first `rows` minterms in counting order, so y = (inputs as a number) <
/// rows. Its function is small although the table is long.
std::string long_table(int input_count, int rows);

/// `latch_count` latches that all load input a: a state vector that wide,
/// but only the two states all zero and all one.
std::string latch_bank(int latch_count);

/// A toggle with an enable whose every signal name is `name_length`
/// characters long.
std::string long_names(int name_length);

}  // namespace netfold_stress

#endif
