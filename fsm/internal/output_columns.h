#ifndef NETFOLD_FSM_INTERNAL_OUTPUT_COLUMNS_H
#define NETFOLD_FSM_INTERNAL_OUTPUT_COLUMNS_H

// The output column of a KISS2 row: one '0' or '1' per output of the table.
// A transition's actions are a product of literals as a rule, whose one path
// is read at a cost that follows its length, with nothing allocated and
// nothing kept but the last column: a circuit whose states all emit other
// outputs makes as many distinct products as states.

#include "bdd/bddpp.h"

#include <cstdint>
#include <string>
#include <vector>

class output_column_reader {
 public:
  /// Columns of `output_variables` (indexes in `manager`, -1 for an output
  /// without a variable), in that order.
  output_column_reader(bddpp_manager& manager, std::vector<long> output_variables);

  /// The column of the product `actions` of the manager: a '1' for each
  /// output whose variable lies on its path, a '0' for the others. Null
  /// when `actions` is empty, of another manager or no product of literals.
  /// The column stays valid until the next call.
  const std::string* read(const bdd& actions);

 private:
  bool mark_path(const bdd& actions, std::string& marked) const;
  void mark_variable(long variable, std::string& marked) const;
  bool read_last(const bdd& actions) const;

  bddpp_manager& manager;
  std::size_t output_count;
  // The column positions of each variable: the first one, by variable
  // index (-1 for none), then the next one after each position. Two outputs
  // may name the same variable.
  std::vector<int> first_position;
  std::vector<int> next_position;
  // The column being read, which becomes `column` once the path is whole.
  std::string marking;
  // The column of the last product read, which the transitions of a state
  // often share, until a collection may give its node to another function.
  std::string column;
  bdd last_read;
  std::uint64_t last_collections = 0;
};

#endif
