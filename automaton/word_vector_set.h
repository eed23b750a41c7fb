#ifndef NETFOLD_AUTOMATON_WORD_VECTOR_SET_H
#define NETFOLD_AUTOMATON_WORD_VECTOR_SET_H

// Vectors of machine words, all of one width, numbered in order of addition:
// the memo of a recursion that meets the same vectors many times. The
// vectors lie side by side in chunks that growing never moves, mapped from
// the system so that freeing the set gives them back at once (the first
// chunk small, for the many sets that stay small), and an
// open-addressing table at most half full finds them by hash; emptying the
// set keeps all that storage for the next run.

#include "util/mapped_block.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class word_vector_set {
 public:
  using word = std::uintptr_t;
  /// What number_of answers for a vector that is not in the set.
  static constexpr std::size_t absent = static_cast<std::size_t>(-1);

  /// Empties the set; the vectors added from now on have `width` words.
  void clear(std::size_t width);
  /// The number of vectors added since the last clear.
  std::size_t size() const { return hashes.size(); }
  /// The storage the set holds, vectors and table.
  std::size_t bytes() const;
  /// What its vectors take, their hashes and table slots included.
  std::size_t used_bytes() const { return size() * (width * sizeof(word) + 2 * sizeof(std::uint64_t)); }

  /// The hash that number_of and add take for `words`, of the set's width.
  std::uint64_t hash_of(const word* words) const;
  /// The number of the vector `words`, or absent; `hash` is its hash_of.
  std::size_t number_of(const word* words, std::uint64_t hash) const;
  /// Adds `words`, which is not in the set, and returns its number: the
  /// size of the set before.
  std::size_t add(const word* words, std::uint64_t hash);
  /// The words of vector `number`.
  const word* words_of(std::size_t number) const {
    if (number < first_vectors) return static_cast<const word*>(chunks[0].data()) + number * width;
    const std::size_t later = number - first_vectors;
    return static_cast<const word*>(chunks[1 + (later >> chunk_shift)].data()) + (later & chunk_mask) * width;
  }

 private:
  // A vector's number plus one; 0 marks an empty slot.
  using slot = std::uint32_t;

  bool holds(std::size_t number, const word* words, std::uint64_t hash) const;
  void place(std::size_t number);
  void grow_table();

  std::size_t width = 0;
  // The first chunk holds first_vectors vectors, so that a set that stays
  // small takes little; the others 2^chunk_shift each.
  std::size_t first_vectors = 1;
  unsigned chunk_shift = 0;
  std::size_t chunk_mask = 0;
  std::vector<mapped_block> chunks;
  std::vector<std::uint64_t> hashes;  // by number
  std::vector<slot> table;            // a power of two slots, or none
};

#endif
