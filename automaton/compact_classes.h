#ifndef NETFOLD_AUTOMATON_COMPACT_CLASSES_H
#define NETFOLD_AUTOMATON_COMPACT_CLASSES_H

// The transitions of a state grouped by what they do: one input class per
// distinct pair (next state, outputs emitted). The next-state and output
// functions are built once over the current-state variables and the inputs,
// every local signal substituted by its own function; under a state they are
// then functions of the inputs alone. The classes come from a recursion on
// the inputs that cofactors all of them at once, joining the classes of the
// two halves that give the same values, shared between equal cofactors.

#include "bdd/bddpp.h"

#include <cstddef>
#include <deque>
#include <memory_resource>
#include <optional>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class b_automaton;
class bdd_collector;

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
  /// classes_of for the state whose latch values (0 or 1, latch order) are
  /// the first entries of `latch_values`, without its cube.
  void classes_of_state(const int* latch_values, std::vector<input_class>& classes);

  /// The next-state function of latch `latch` over latches and inputs; only
  /// when ready().
  const bdd& next_state_function(int latch) const { return functions[latch]; }

  /// Keeps the functions through a collection of the manager's nodes.
  void keep(bdd_collector& collector) const;

 private:
  /// The function of the variable at `index` over latches and inputs; the
  /// empty handle when it cannot be built.
  bdd global_function(long index);
  /// Whether a right member defines the variable at `index`.
  bool has_equation(long index) const;
  /// f with every defined variable replaced by its global function.
  bdd substitute(const bdd& f);
  /// The part of the inputs where some functions take one value vector.
  struct input_part {
    int values;  ///< number of the vector of values, one 0 or 1 per function
    bdd condition;
  };
  using partition = std::pmr::vector<input_part>;
  using partition_key = std::pmr::vector<std::pair<const bdd_node*, int>>;
  struct partition_key_hash {
    std::size_t operator()(const partition_key& key) const {
      std::size_t hash = key.size();
      for (const auto& handle : key)
        hash = hash * 1000003u ^ (std::hash<const void*>()(handle.first) * 2 + (handle.second > 0));
      return hash;
    }
  };
  /// Makes `key` the memos' key of `functions`: their nodes and signs, in
  /// order.
  static void fill_key(const std::vector<bdd>& functions, partition_key& key);
  /// "x ? high : low" for the variable x at `index`, above both.
  bdd node_on(long index, const bdd& high, const bdd& low);
  /// f cofactored on the variable at `index`, f itself when its top
  /// variable is another.
  bdd cofactor(const bdd& f, long index, bool value) const;
  /// The non-empty parts of the input space on which the functions take
  /// each of their value vectors, by smallest input vector.
  /// `depth` is that of the recursion, 0 for a state's functions.
  const partition& partition_of(const std::vector<bdd>& functions, std::size_t depth);
  /// The parts of a state's distinct functions and their value vectors.
  struct solved_state {
    std::vector<bdd> functions;
    partition parts;
    std::vector<std::string> value_vectors;
  };
  /// partition_of(functions) with its value vectors, solved once for all
  /// the states that cut the inputs by the same functions.
  const solved_state& solved_state_of(const std::vector<bdd>& functions);
  /// The classes of the state in `state_literals`.
  void classes_under_state_literals(std::vector<input_class>& classes);

  bddpp_manager& manager;
  b_automaton& automaton;
  int latch_count;
  long first_input;
  int input_count;
  bool built = false;
  // Next-state functions in latch order, then output functions.
  std::vector<bdd> functions;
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
  std::vector<bdd> distinct;
  std::unordered_map<const bdd_node*, std::pair<std::size_t, int>> positions;
  // The value vectors met in one state, numbered in order of discovery.
  std::unordered_map<std::string, int> value_ids;
  std::vector<std::string> value_vectors;
  // Scratch of partition_of's merge, by value vector.
  std::vector<long> position_in_high;
  // Scratch of one depth of partition_of's recursion; a deque, so that a
  // level stays in place while deeper ones are added.
  struct recursion_level {
    partition_key key;
    std::vector<bdd> low_functions;
    std::vector<bdd> high_functions;
    partition result;
  };
  std::deque<recursion_level> levels;
  std::string leaf_values;
  partition_key state_key;
  // partition_of's memo, for one state. Its entries, keys and parts come
  // from a pool that is emptied at once between two states: the recursion
  // asks the system for memory only when the pool grows.
  using partition_memo = std::pmr::unordered_map<partition_key, partition, partition_key_hash>;
  std::pmr::monotonic_buffer_resource memo_pool;
  std::optional<partition_memo> partitions;
  /// Empties the memo and gives its pool back.
  void forget_partitions();
  // The states solved so far by their distinct functions, kept through
  // collections; how many parts they hold, to bound their memory.
  std::unordered_map<partition_key, solved_state, partition_key_hash> solved_states;
  std::size_t solved_parts = 0;
};

#endif
