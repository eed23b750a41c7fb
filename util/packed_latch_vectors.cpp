/*
 * Both appends claim room through next_slot, which counts the vector at once, then fill it; the
 * raised count is the new vector's number, from 1.
 */
#include "util/packed_latch_vectors.h"

#include <algorithm>

std::uint64_t* packed_latch_vectors::next_slot() {
  // At a count of 65536 the remainder is 0, so a second block starts.
  const std::size_t in_block = count % block_vectors;
  if (in_block == 0) blocks.emplace_back(new std::uint64_t[block_vectors * packing_.words()]);
  ++count;
  return blocks.back().get() + in_block * packing_.words();
}

std::size_t packed_latch_vectors::append(const std::uint64_t* words) {
  std::copy(words, words + packing_.words(), next_slot());
  return count;
}

std::size_t packed_latch_vectors::append_values(const int* values) {
  packing_.pack(values, next_slot());
  return count;
}

std::size_t packed_latch_vectors::memory_bytes() const {
  return blocks.size() * block_vectors * packing_.words() * sizeof(std::uint64_t) +
         blocks.capacity() * sizeof(blocks[0]);
}
