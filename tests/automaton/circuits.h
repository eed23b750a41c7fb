#ifndef NETFOLD_TESTS_AUTOMATON_CIRCUITS_H
#define NETFOLD_TESTS_AUTOMATON_CIRCUITS_H

// Symbolic automata built through the API, the exploration of the driver
// replayed on them, and a brute-force check of the input conditions.

#include "automaton/b_automaton.h"

#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace netfold_test {

struct latch {
  std::string current;
  std::string next;
  int initial;
};

/// A declaration and its automaton, built the way the reader builds them:
/// declare, define the equations, then build.
class circuit {
 public:
  circuit(const std::vector<latch>& latches, std::set<std::string> inputs,
          std::set<std::string> outputs, std::set<std::string> locals = {});
  ~circuit();

  bddpp_manager* manager() { return declaration->manager_associe(); }
  Bddexpressionwood* wood() { return declaration->wood_associee(); }
  /// Positive literal of a declared signal.
  bdd var(const std::string& name);
  /// Registers the equation name = f.
  void define(const std::string& name, const bdd& f);
  /// Builds the automaton (once) and sorts it; `loops` keeps what the sort
  /// returned.
  b_automaton& build();
  /// Cube of the latch values, in latch order.
  bdd state_cube(const std::vector<int>& values);

  b_autom_dec* declaration = nullptr;
  b_automaton* automaton = nullptr;
  std::list<long> loops;

 private:
  std::vector<int> initial_values;
};

struct explored_transition {
  int pre;
  int post;
  bdd condition;
  std::vector<int> result;  ///< the evaluation's result vector
};

struct exploration {
  std::vector<bdd> states;  ///< state n + 1 at position n
  std::vector<explored_transition> transitions;
  bool evaluation_failed = false;
};

/// Breadth-first exploration as the driver runs it; stops at the first
/// failed evaluation. The sensitivity trace is discarded.
exploration explore(b_automaton& automaton);

/// "" when the conditions of `state` are non-empty, pairwise disjoint,
/// cover every input, and every variable that has an equation takes one
/// value on each condition (checked by evaluating every input vector); else
/// what is wrong. `state` must fix every latch.
std::string check_conditions(b_automaton& automaton, const bdd& state,
                             const std::list<bdd>& conditions);

/// The conditions of a state with the standard-error trace captured.
std::list<bdd> conditions_of(b_automaton& automaton, const bdd& state, std::string* trace = nullptr);

}  // namespace netfold_test

#endif
