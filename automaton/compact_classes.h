#ifndef NETFOLD_AUTOMATON_COMPACT_CLASSES_H
#define NETFOLD_AUTOMATON_COMPACT_CLASSES_H

// The transitions of a state grouped by what they do: one input class per
// distinct pair (next state, outputs emitted). The next-state and output
// functions are built once over the current-state variables and the inputs,
// every local signal substituted by its own function; under a state they are
// then functions of the inputs alone. The classes come from a recursion on
// the inputs that cofactors all of them at once, joining the classes of the
// two halves that give the same values, shared between equal cofactors.

#include "automaton/word_vector_set.h"
#include "bdd/bddpp.h"

#include <cstddef>
#include <deque>
#include <map>
#include <cstdint>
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
  /// A function under a state as one word: the address of its node, the
  /// low bit set for a complemented link (nodes are aligned, the bit is
  /// free). Vectors of them are partition_of's keys.
  using tagged_function = word_vector_set::word;
  static tagged_function tag_of(const bdd& f);
  bdd handle_of(tagged_function f) const;
  /// The parts of one partition, in its memo's `parts`.
  struct part_range {
    std::size_t first;
    std::size_t count;
  };
  /// The part of the inputs where some functions take one value vector.
  struct input_part {
    tagged_function condition;
    std::uint32_t values;  ///< number of its vector of values in the memo
  };
  /// The non-empty parts of the input space on which the functions take
  /// each of their value vectors, by smallest input vector.
  /// `depth` is that of the recursion, 0 for a state's functions.
  part_range partition_of(const tagged_function* functions, std::size_t depth);
  /// The smallest variable index of the functions, -1 when all are constant.
  long top_variable(const tagged_function* functions) const;
  /// The single part of constant functions: all the inputs.
  part_range leaf_partition(const tagged_function* functions);
  /// The partition of the functions from those of their two cofactors on
  /// the variable at `top`.
  part_range merged_partition(const tagged_function* functions, long top, std::size_t depth);
  /// "x ? high : low" for the variable x at `index`, above both.
  tagged_function node_on(long index, tagged_function high, tagged_function low);
  /// The parts of a state's distinct functions: a condition for each, and
  /// its value vector of one bit per function, rounded up to whole words.
  struct solved_state {
    std::vector<tagged_function> conditions;
    std::vector<std::uint64_t> values;
  };
  /// partition_of(functions) with its value vectors, solved once for all
  /// the states that cut the inputs by the same functions.
  const solved_state& solved_state_of(const std::vector<tagged_function>& functions);
  /// Fills `solution` with the parts of `functions`.
  void solve(const std::vector<tagged_function>& functions, solved_state& solution);
  /// Keeps `solution` of `functions` for the states to come, within a
  /// bound on the memory the kept states take; false when it is not kept.
  bool worth_keeping(const std::vector<tagged_function>& functions, const solved_state& solution,
                     std::size_t nodes_made);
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
  // For each function that is a latch's literal (an output that shows a
  // register, a latch that copies another), the latch and whether the
  // literal is negative: its value under a state needs no cofactor.
  std::vector<latch_literal> latch_literals;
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
  std::vector<tagged_function> distinct;
  std::unordered_map<const bdd_node*, std::pair<std::size_t, int>> positions;
  // partition_of's memo for the states whose distinct functions are
  // `width` in number: the vectors met, the parts of each by its number in
  // `vectors`, all in one array, and the value vectors of its leaves,
  // numbered in order of discovery, value_words words each (function j is
  // bit j % 64 of word j / 64). A vector of functions has the same parts in
  // every state, so the memo serves from state to state, until a
  // collection may have freed its nodes or it grows too large.
  struct partition_memo {
    explicit partition_memo(std::size_t width);
    /// Empties the memo, which keeps its storage.
    void clear();
    /// What its vectors, parts and value vectors take.
    std::size_t used_bytes() const;
    /// The storage it holds for them.
    std::size_t held_bytes() const;
    std::size_t width;
    std::size_t value_words;
    word_vector_set vectors;
    std::vector<part_range> ranges;
    std::vector<input_part> parts;
    std::size_t value_count = 0;
    std::vector<std::uint64_t> value_vectors;
  };
  std::map<std::size_t, partition_memo> memos;
  // That of the state being solved.
  partition_memo* memo = nullptr;
  // bdd_collections_of the manager when the memos were filled.
  std::uint64_t memo_collections = 0;
  /// The memo of the functions of `width`, emptied first when a collection
  /// has happened since the memos were filled or they take too much.
  partition_memo& memo_of_width(std::size_t width);
  // Scratch of partition_of's merge, by value vector.
  std::vector<long> position_in_high;
  // The cofactors of each depth of partition_of's recursion, kept from call
  // to call; a deque, so that a level stays in place while deeper ones are
  // added.
  struct recursion_level {
    std::vector<tagged_function> low;
    std::vector<tagged_function> high;
  };
  std::deque<recursion_level> levels;
  // The states solved so far by their distinct functions, kept through
  // collections; what they take, to bound their memory.
  struct tagged_vector_hash {
    std::size_t operator()(const std::vector<tagged_function>& key) const;
  };
  std::unordered_map<std::vector<tagged_function>, solved_state, tagged_vector_hash> solved_states;
  std::size_t solved_bytes = 0;
  // The parts of the state being expanded when they are not kept.
  solved_state latest;
};

#endif
