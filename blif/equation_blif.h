#ifndef NETFOLD_BLIF_EQUATION_BLIF_H
#define NETFOLD_BLIF_EQUATION_BLIF_H

#include <list>
#include <string>

class Bddexpression;
class Bddexpressionwood;

/// One .names table: its names (inputs, then the output) and its rows, each
/// value 0, 1 or 2 for "-".
class class_equation_blif {
 public:
  class_equation_blif();
  class_equation_blif(const class_equation_blif& other);
  ~class_equation_blif();

  /// Replaces the names by a copy of `names`.
  void add_vars(std::list<std::string>& names);
  /// Replaces the rows by a copy of `rows`.
  void add_pla(std::list<std::list<int>>& rows);
  std::list<std::string>& my_vars();

  /// Enters the table into `wood` as the equation of its output and returns
  /// that equation, which the forest owns. Rows with output 0 list where the
  /// output is false, all other rows where it is true; a table without rows
  /// is constant false. A row longer than the names, a name without a
  /// variable, or a table mixing rows with output 0 and 1 ends the process.
  Bddexpression* bddexpression_convert(Bddexpressionwood* wood);

  std::list<std::string> vars;
  std::list<std::list<int>> pla;
  /// The line of the table's names in the netlist, named by its refusals;
  /// 0 when unknown.
  int line = 0;
};

#endif
