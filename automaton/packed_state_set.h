#ifndef NETFOLD_AUTOMATON_PACKED_STATE_SET_H
#define NETFOLD_AUTOMATON_PACKED_STATE_SET_H

// The explored states of an automaton as packed latch vectors, numbered in
// order of discovery. Each state costs its bits, rounded up to 64-bit words,
// and one 32-bit slot of an open-addressing hash table kept at most half
// full: a state of up to 64 latches takes between 16 and 24 bytes.

#include "util/packed_latch_vectors.h"

#include <climits>
#include <cstddef>
#include <cstdint>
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

  /// How the vectors the set takes and gives are packed.
  const latch_packing& packing() const { return vectors.packing(); }
  /// The number of states recorded.
  std::size_t size() const { return vectors.size(); }

  /// Writes the values of state `number` as 0 and 1 into `values`, one
  /// entry per latch.
  void unpack(std::size_t number, int* values) const { packing().unpack(words_of(number), values); }

  /// The number of the state packed in `words`, 0 when it is not recorded.
  std::size_t number_of(const std::uint64_t* words) const;
  /// Records the state packed in `words`, which must not be recorded yet,
  /// and returns its number. Throws state_numbers_exhausted, the set
  /// unchanged, when the set holds the largest number already.
  std::size_t add(const std::uint64_t* words);
  /// The packed vector of state `number`, from 1 to size().
  const std::uint64_t* words_of(std::size_t number) const { return vectors.words_of(number); }

  /// Gives the vectors away, numbered as the states; the set is left
  /// empty, its table released.
  packed_latch_vectors take_vectors();

  /// Bytes held by the vectors and the table.
  std::size_t memory_bytes() const;

 private:
  using slot = std::uint32_t;  // a state number; 0 marks an empty slot
  static_assert(largest_state_number <= UINT32_MAX, "a slot holds every state number");

  std::size_t hash_of(const std::uint64_t* words) const;
  bool equal(const std::uint64_t* a, const std::uint64_t* b) const;
  /// Where `words` is, or the empty slot where it would go.
  std::size_t slot_of(const std::uint64_t* words) const;
  void grow_table();

  std::size_t largest_number;
  packed_latch_vectors vectors;
  std::vector<slot> table;
  std::size_t mask;
};

#endif
