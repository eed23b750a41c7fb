#ifndef NETFOLD_AUTOMATON_COMPACT_CLASSES_H
#define NETFOLD_AUTOMATON_COMPACT_CLASSES_H

// The transitions of a state grouped by what they do: one input class per
// distinct pair (next state, outputs emitted). The next-state and output
// functions are built once over the current-state variables and the inputs,
// every local signal substituted by its own function; under a state they are
// then functions of the inputs alone, and the classes are the parts of the
// inputs on which the distinct ones take each of their value vectors.

#include "bdd/bddpp.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class b_automaton;
class bdd_collector;
class input_partitions;

/// One class of a state: its input condition and what every input vector
/// of it gives.
struct input_class {
  bdd condition;                  ///< over the inputs only, never false
  std::vector<int> next_state;    ///< one 0/1 per latch, latch order
  std::vector<int> outputs;       ///< one 0/1 per output, output order
};

/// The compact transitions of the states of one automaton.
class compact_classes {
 public:
  /// Builds the next-state and output functions of `automaton`, whose
  /// forest must not change while this object is used.
  explicit compact_classes(b_automaton& automaton);
  ~compact_classes();
  compact_classes(const compact_classes&) = delete;
  compact_classes& operator=(const compact_classes&) = delete;

  /// False when some next-state or output function could not be built: an
  /// equation on a combinational loop, or a signal that is used but neither
  /// an input, a latch nor defined. classes_of must not be called then.
  bool ready() const { return built; }

  /// The classes of `state`, a cube of current-state literals (or the
  /// constant true without latches): pairwise disjoint, covering every
  /// input vector, two of them never giving the same next state and
  /// outputs. They are ordered by the smallest input vector of their
  /// condition, inputs in the automaton's order, the first input the most
  /// significant and 0 before 1.
  void classes_of(const bdd& state, std::vector<input_class>& classes);
  /// Finds the classes that classes_of gives for the state whose latch
  /// values (0 or 1, latch order) are the first entries of `latch_values`,
  /// without its cube, and returns their number. They are read with
  /// condition_of_class and values_of_class until the next call, from the
  /// memo itself: a state of a million classes makes no copy of them.
  std::size_t find_classes_of_state(const int* latch_values);
  /// The condition of class `k` of the state found last.
  bdd condition_of_class(std::size_t k) const;
  /// What class `k` of the state found last gives: the next state, one
  /// 0/1 per latch, and the outputs, one per output.
  void values_of_class(std::size_t k, int* next_state, int* outputs) const;
  /// The classes of the state found last, copied into `classes`.
  void copy_found_classes(std::vector<input_class>& classes) const;

  /// The next-state function of latch `latch` over latches and inputs; only
  /// when ready().
  const bdd& next_state_function(int latch) const { return functions[latch]; }

  /// How many of the next-state and output functions the state whose
  /// latch values are the first entries of `latch_values` leaves depending
  /// on the inputs: states of the same count cut the inputs alike. Only
  /// when ready().
  std::size_t functions_left_by(const int* latch_values);
  /// Keeps the functions through a collection of the manager's nodes.
  void keep(bdd_collector& collector) const;

 private:
  /// The function of the variable at `index` over latches and inputs; the
  /// empty handle when it cannot be built.
  bdd global_function(long index);
  /// A function that is the literal of a latch.
  struct latch_literal {
    long latch;  ///< -1 for any other function
    int negative;
  };
  /// The latch whose literal `function` is, if any.
  latch_literal latch_literal_of(const bdd& function);
  /// Whether a right member defines the variable at `index`.
  bool has_equation(long index) const;
  /// f with every defined variable replaced by its global function.
  bdd substitute(const bdd& f);
  /// Finds the classes of the state in `state_literals`; returns their
  /// number.
  std::size_t find_classes_under_state_literals();

  bddpp_manager& manager;
  b_automaton& automaton;
  int latch_count;
  long first_input;
  int input_count;
  bool built = false;
  // Next-state functions in latch order, then output functions.
  std::vector<bdd> functions;
  // For each function that is a latch's literal (an output that shows a
  // register, a latch that copies another), the latch and whether the
  // literal is negative: its value under a state needs no cofactor.
  std::vector<latch_literal> latch_literals;
  // For each function, the states under which it depends on the inputs:
  // those where it may be 1 and may be 0. Over the latches alone, made at
  // the first call of functions_left_by.
  std::vector<bdd> input_dependent;
  // global_function's memo by variable index: 0 not yet, 1 under way, 2 done.
  std::vector<int> progress;
  std::vector<bdd> globals;
  // substitute's memo by node, for the positive link; the global functions
  // never change, so it serves the whole construction.
  std::unordered_map<const bdd_node*, bdd> substitutions;
  // The current state as a literal vector, 2 outside the latches.
  std::vector<int> state_literals;
  // Where each function takes its value under the current state, kept
  // from state to state with their storage.
  struct value_source {
    int constant;          // 0 or 1; -1 when taken from a distinct function
    std::size_t position;  // in `distinct`
    int flip;
  };
  std::vector<value_source> sources;
  /// The value of a function under the state, in the class whose values of
  /// the distinct functions are `values`.
  static int value_of(const value_source& source, const std::uint64_t* values);
  std::vector<std::uintptr_t> distinct;  // tagged as input_partitions does
  std::unordered_map<const bdd_node*, std::pair<std::size_t, int>> positions;
  // The parts of the inputs under the distinct functions of each state.
  std::unique_ptr<input_partitions> partitions;
  // The classes of the state found last, in the memo of `partitions`:
  // `found_count` of them, a condition each, tagged, and its values of the
  // distinct functions, `found_words` words each.
  std::size_t found_count = 0;
  const std::uintptr_t* found_conditions = nullptr;
  const std::uint64_t* found_values = nullptr;
  std::size_t found_words = 0;
};

#endif
