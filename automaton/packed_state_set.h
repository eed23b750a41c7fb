#ifndef NETFOLD_AUTOMATON_PACKED_STATE_SET_H
#define NETFOLD_AUTOMATON_PACKED_STATE_SET_H

// The explored states of an automaton as packed latch vectors, numbered in
// order of discovery. Each state costs its bits, rounded up to 64-bit words,
// and one 32-bit slot of an open-addressing hash table kept at most half
// full: a state of up to 64 latches takes between 16 and 24 bytes.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

/// A state past the largest number the set may give.
class state_numbers_exhausted : public std::length_error {
 public:
  explicit state_numbers_exhausted(std::size_t largest_number);
  std::size_t largest_number;
};

/// Latch vectors of a fixed length, numbered 1, 2, ... in order of addition.
class packed_state_set {
 public:
  /// The largest state number: the transitions and the writers hold state
  /// numbers as int, the table as 32-bit slots.
  static constexpr std::size_t largest_state_number = INT_MAX;

  /// An empty set of vectors of `latches` bits, numbered up to
  /// `largest_number` (no more than largest_state_number).
  explicit packed_state_set(std::size_t latches, std::size_t largest_number = largest_state_number);

  /// Words of a packed vector: latch i is bit i % 64 of word i / 64.
  std::size_t words_per_state() const { return words_per_state_; }
  /// The number of states recorded.
  std::size_t size() const { return count; }

  /// Packs `values` (one entry per latch, 1 for set, anything else for
  /// clear) into `words`, which holds words_per_state() words.
  void pack(const int* values, std::uint64_t* words) const;
  /// Writes the values of state `number` as 0 and 1 into `values`, one
  /// entry per latch.
  void unpack(std::size_t number, int* values) const;

  /// The number of the state packed in `words`, 0 when it is not recorded.
  std::size_t number_of(const std::uint64_t* words) const;
  /// Records the state packed in `words`, which must not be recorded yet,
  /// and returns its number. Throws state_numbers_exhausted, the set
  /// unchanged, when the set holds the largest number already.
  std::size_t add(const std::uint64_t* words);
  /// The packed vector of state `number`, from 1 to size().
  const std::uint64_t* words_of(std::size_t number) const;

  /// Bytes held by the vectors and the table.
  std::size_t memory_bytes() const;

 private:
  using slot = std::uint32_t;  // a state number; 0 marks an empty slot
  static_assert(largest_state_number <= UINT32_MAX, "a slot holds every state number");
  static constexpr std::size_t block_states = std::size_t(1) << 16;

  std::size_t hash_of(const std::uint64_t* words) const;
  bool equal(const std::uint64_t* a, const std::uint64_t* b) const;
  /// Where `words` is, or the empty slot where it would go.
  std::size_t slot_of(const std::uint64_t* words) const;
  void grow_table();
  std::uint64_t* words_at(std::size_t number);

  std::size_t latches;
  std::size_t largest_number;
  std::size_t words_per_state_;
  std::size_t count = 0;
  // The vectors in blocks of a fixed number of states, so that the set
  // grows without copying them and without a block of slack.
  std::vector<std::unique_ptr<std::uint64_t[]>> blocks;
  std::vector<slot> table;
  std::size_t mask;
};

#endif
