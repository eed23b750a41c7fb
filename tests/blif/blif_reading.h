#ifndef NETFOLD_TESTS_BLIF_BLIF_READING_H
#define NETFOLD_TESTS_BLIF_BLIF_READING_H

// Runs the reader over a netlist the way the driver does, and inspects the
// automaton it builds.

#include "blif/parse_blif.h"

#include <string>
#include <vector>

class bddpp_manager;
class bdd;

namespace blif_test {

struct reading {
  int result = -1;           ///< what parse returned; -1 when it was not run
  std::string err;           ///< standard error of both passes, when captured
  std::string log;           ///< the log file afterwards
  class_blif_parser* reader = nullptr;  ///< kept alive with what it built
};

/// Writes `text` as <directory>/net.blif, runs the pre-parse and the grammar
/// pass with the given trace level and reads back the log. Standard error is
/// captured unless `capture_stderr` is false (needed in a child process that
/// the reader ends).
reading read_netlist(const std::string& text, int trace_level = 0, bool capture_stderr = true,
                     const std::string& directory = "");

/// Only the pre-parse; `result` stays -1.
reading preparse_netlist(const std::string& text);

/// Names of the manager's variables in index order.
std::vector<std::string> variable_names(bddpp_manager& manager);

/// Truth table of f over the named variables: one character per assignment,
/// the first variable the most significant, counting from all false; other
/// variables stay free. "0110" for the exclusive or of two variables.
std::string truth_table(bddpp_manager& manager, const bdd& f, const std::vector<std::string>& variables);

/// Truth table of the equation that defines the variable `name`, "none"
/// when the variable has no equation.
std::string equation_table(class_blif_parser& reader, const std::string& name,
                           const std::vector<std::string>& variables);

}  // namespace blif_test

#endif
