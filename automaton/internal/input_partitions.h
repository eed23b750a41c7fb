#ifndef NETFOLD_AUTOMATON_INTERNAL_INPUT_PARTITIONS_H
#define NETFOLD_AUTOMATON_INTERNAL_INPUT_PARTITIONS_H

// The parts of the input space on which a vector of functions of the inputs
// takes each of its value vectors, found by a recursion that cofactors all
// the functions at once and joins the parts of the two halves that give the
// same values, shared between equal cofactors. Only the compact classes
// include this header.

#include "automaton/chunked_array.h"
#include "automaton/word_vector_set.h"
#include "bdd/bddpp.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <unordered_map>
#include <vector>

class bdd_collector;

class input_partitions {
 public:
  /// A function as one word: the address of its node, the low bit set for
  /// a complemented link (nodes are aligned, the bit is free).
  using tagged_function = word_vector_set::word;

  /// The parts of a vector of distinct functions: a condition for each,
  /// and its value vector of one bit per function, rounded up to whole
  /// words (function j is bit j % 64 of word j / 64).
  struct solved_state {
    std::vector<tagged_function> conditions;
    std::vector<std::uint64_t> values;
  };

  explicit input_partitions(bddpp_manager& manager) : manager(manager) {}

  static tagged_function tag_of(const bdd& f);
  bdd handle_of(tagged_function f) const;

  /// The parts of `functions`, non-empty, by smallest input vector (the
  /// inputs in index order, 0 before 1), solved once for all the states
  /// that cut the inputs by the same functions. Valid until the next call.
  const solved_state& solved_state_of(const std::vector<tagged_function>& functions);

  /// Keeps the functions and conditions of the solved states through a
  /// collection of the manager's nodes.
  void keep(bdd_collector& collector) const;

 private:
  /// The parts of one partition: a range of a list of parts.
  struct part_range {
    std::size_t first;
    std::size_t count;
  };
  /// The parts of a partition of the recursion: in the memo's `parts`, or
  /// on top of `transient_parts` when it has too many to be kept.
  struct partition {
    part_range range;
    bool transient;
  };
  /// The part of the inputs where some functions take one value vector.
  struct input_part {
    tagged_function condition;
    std::uint32_t values;  ///< number of its vector of values in the memo
  };
  /// Parts as two arrays, 12 bytes a part: a large state's memo holds tens
  /// of millions.
  struct part_list {
    std::size_t size() const { return conditions.size(); }
    input_part operator[](std::size_t i) const { return {conditions[i], values[i]}; }
    void push_back(const input_part& part) {
      conditions.push_back(part.condition);
      values.push_back(part.values);
    }
    void clear() {
      conditions.clear();
      values.clear();
    }
    void shrink_to(std::size_t size) {
      conditions.shrink_to(size);
      values.shrink_to(size);
    }
    void set(std::size_t i, const input_part& part) {
      conditions[i] = part.condition;
      values[i] = part.values;
    }
    std::size_t held_bytes() const { return conditions.held_bytes() + values.held_bytes(); }
    chunked_array<tagged_function> conditions;
    chunked_array<std::uint32_t> values;
  };

  /// The parts of the functions, `depth` that of the recursion, 0 for a
  /// state's functions.
  partition partition_of(const tagged_function* functions, std::size_t depth);
  /// The key of `functions` in the memo, made in the scratch of `depth`
  /// when it is made of ids or of halves; null when an id does not fit its
  /// half-word.
  const tagged_function* key_of(const tagged_function* functions, std::size_t depth);
  /// partition_of without the memo.
  partition partition_of_unmemoized(const tagged_function* functions, std::size_t depth);
  /// The list that holds the parts of `p`.
  const part_list& parts_of(const partition& p) const { return p.transient ? transient_parts : memo->parts; }
  /// The smallest variable index of the functions, -1 when all are constant.
  long top_variable(const tagged_function* functions) const;
  /// The single part of constant functions: all the inputs.
  partition leaf_partition(const tagged_function* functions);
  /// The partition of the functions from those of their two cofactors on
  /// the variable at `top`.
  partition merged_partition(const tagged_function* functions, long top, std::size_t depth);
  /// Appends to `merged` the parts of the partition on `top` whose halves
  /// are `low` (top at 0) and `high`.
  void merge_into(part_list& merged, long top, const partition& low, const partition& high);
  /// Moves the parts from `first` on, the end of transient_parts, to
  /// `bottom`, or into the memo when they are few enough to be kept.
  partition settled(std::size_t bottom, std::size_t first);
  /// "x ? high : low" for the variable x at `index`, above both.
  tagged_function node_on(long index, tagged_function high, tagged_function low);
  /// Fills `solution` with the parts of `functions`.
  void solve(const std::vector<tagged_function>& functions, solved_state& solution);
  /// Keeps `solution` of `functions` for the states to come, within a
  /// bound on the memory the kept states take; false when it is not kept.
  bool worth_keeping(const std::vector<tagged_function>& functions, const solved_state& solution,
                     std::size_t nodes_made);

  bddpp_manager& manager;

  // partition_of's memo for the vectors of `width` functions: the vectors
  // met, the parts of each by its number in `vectors`, all in one array,
  // and the value vectors of its leaves, numbered in order of discovery,
  // value_words words each. A vector of functions has the same parts in
  // every state, so the memo serves from state to state, until a
  // collection may have freed its nodes or it grows too large.
  //
  // Where the nodes' ids name them, a vector is looked up by the ids of its
  // functions, two to a word: half the memory of the addresses, in a memo
  // that holds millions of vectors for a large state. A key of more than
  // two words is looked up by the numbers of its two halves in sets of
  // their own, one word: deep in the recursion most functions are
  // constants, and the millions of vectors of a large state of s641 have
  // a few thousand first halves and some tens of thousands second ones.
  struct partition_memo {
    explicit partition_memo(std::size_t width);
    /// Empties the memo, which keeps its storage; `by_ids` tells how its
    /// vectors are looked up from now on.
    void clear(bool by_ids);
    /// The words of a vector's key as it is made from its functions.
    std::size_t key_words() const { return by_ids ? (width + 1) / 2 : width; }
    /// Whether `vectors` holds the numbers of the halves of the keys.
    bool by_halves() const { return key_words() > 2; }
    /// The numbers of the two halves of `key`, of key_words(), in one word;
    /// a half met for the first time is added to its set.
    tagged_function halves_of(const tagged_function* key);
    /// What its vectors, parts and value vectors take.
    std::size_t used_bytes() const;
    /// The storage it holds for them.
    std::size_t held_bytes() const;
    std::size_t width;
    std::size_t value_words;
    bool by_ids = false;
    word_vector_set vectors;
    word_vector_set first_halves;
    word_vector_set second_halves;
    chunked_array<part_range> ranges;
    part_list parts;
    std::size_t value_count = 0;
    std::vector<std::uint64_t> value_vectors;
  };
  std::map<std::size_t, partition_memo> memos;
  // That of the vector being solved.
  partition_memo* memo = nullptr;
  // bdd_collections_of the manager when the memos were filled.
  std::uint64_t memo_collections = 0;
  /// The memo of the functions of `width`, emptied first when a collection
  /// has happened since the memos were filled or they take too much.
  partition_memo& memo_of_width(std::size_t width);
  /// The storage every memo holds.
  std::size_t memos_held_bytes() const;
  // The parts of the partitions too large for the memo that the recursion
  // still needs, the latest on top: the few that hold most of a large
  // state's parts, and are seldom met again.
  part_list transient_parts;
  // Scratch of partition_of's merge, by value vector.
  std::vector<long> position_in_high;
  // The cofactors of each depth of partition_of's recursion, kept from call
  // to call; a deque, so that a level stays in place while deeper ones are
  // added.
  struct recursion_level {
    std::vector<tagged_function> low;
    std::vector<tagged_function> high;
    std::vector<tagged_function> key;
    tagged_function halves = 0;
  };
  std::deque<recursion_level> levels;
  // The states solved so far by their distinct functions, kept through
  // collections; what they take, to bound their memory.
  struct tagged_vector_hash {
    std::size_t operator()(const std::vector<tagged_function>& key) const;
  };
  std::unordered_map<std::vector<tagged_function>, solved_state, tagged_vector_hash> solved_states;
  std::size_t solved_bytes = 0;
  // The parts of the vector being solved when they are not kept.
  solved_state latest;
};

#endif
