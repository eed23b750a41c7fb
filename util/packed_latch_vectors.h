#ifndef NETFOLD_UTIL_PACKED_LATCH_VECTORS_H
#define NETFOLD_UTIL_PACKED_LATCH_VECTORS_H

// Packed latch vectors numbered 1, 2, ... in order of addition, kept in
// blocks of a fixed number of vectors: the store grows without copying them
// and with less than a block of slack. The set that numbers the states
// fills it, and hands it to the writers once the exploration is over, so
// that each state is stored once.

#include "util/latch_packing.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

/// Latch vectors of a fixed length, packed, numbered from 1.
class packed_latch_vectors {
 public:
  /// An empty store of vectors of `latches` bits.
  explicit packed_latch_vectors(std::size_t latches = 0) : packing_(latches) {}

  const latch_packing& packing() const { return packing_; }
  /// The number of vectors stored.
  std::size_t size() const { return count; }

  /// The packed vector numbered `number`, from 1 to size().
  const std::uint64_t* words_of(std::size_t number) const {
    const std::size_t index = number - 1;
    return blocks[index / block_vectors].get() + (index % block_vectors) * packing_.words();
  }

  /// Appends the vector packed in `words` and returns its number.
  std::size_t append(const std::uint64_t* words);
  /// Appends the vector of `values`, one entry per latch, 1 for set, and
  /// returns its number.
  std::size_t append_values(const int* values);

  /// Bytes held by the blocks.
  std::size_t memory_bytes() const;

 private:
  static constexpr std::size_t block_vectors = std::size_t(1) << 16;

  /// Room for the next vector, counted in.
  std::uint64_t* next_slot();

  latch_packing packing_;
  std::size_t count = 0;
  std::vector<std::unique_ptr<std::uint64_t[]>> blocks;
};

#endif
