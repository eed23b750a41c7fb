#ifndef NETFOLD_AUTOMATON_STATE_EQUATIONS_H
#define NETFOLD_AUTOMATON_STATE_EQUATIONS_H

// The equations of a forest simplified under one state, without copying the
// forest. Simplifying a copy (reduce_expressions, then the propagation of the
// constants) leaves each equation cofactored by the state and by every
// equation found constant. When every equation uses only equations that come
// before it in the latest_sort order, one pass in that order finds the same
// functions: each equation is cofactored by the state and by the constants
// found before it, which are all the constants it can depend on.

#include "bdd/bddpp.h"
#include "expr/Bddexpression.h"

#include <vector>

/// An equation as the input split examines it.
struct examined_equation {
  long index;    ///< the index of the defined variable
  bdd variable;  ///< positive literal of the defined variable
  bdd function;  ///< the right member under the state
};

/// Simplifies the forest of one automaton state after state, remembering
/// between two states the order in which to take its equations.
class state_equations {
 public:
  /// Fills `examined` with the equations of `forest` that are not constant
  /// under the cube `state`, simplified, in latest_sort order. An equation
  /// that is constant under the state would make no difference to the
  /// split: it passes silently, and no equation left depends on it. False,
  /// with `examined` untouched, when the forest is not ordered that way (a
  /// combinational loop, an equation without right member or with
  /// Abstraction 1) or the state is not a proper cube: the caller then
  /// simplifies a copy of the forest.
  bool simplify(Bddexpressionwood& forest, const bdd& state, std::vector<examined_equation>& examined);

 private:
  struct planned_equation {
    long index;
    const Bddexpression* equation;
    bdd function;  // the right member when the plan was made
    long late_date;
    int abstraction;
  };
  /// Whether the plan was made from the forest as it is now.
  bool plan_matches(const Bddexpressionwood& forest) const;
  /// Makes the plan; false when one pass cannot simplify the forest.
  bool make_plan(Bddexpressionwood& forest);

  std::vector<planned_equation> plan;
  bool plan_usable = false;
  const Bddexpressionwood* planned_forest = nullptr;
  int planned_level = 0;
  long planned_variable_count = 0;
  std::vector<int> literals;       // the state, then the constants found
  std::vector<long> scratch;       // support of an equation
};

#endif
