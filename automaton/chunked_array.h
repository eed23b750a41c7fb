#ifndef NETFOLD_AUTOMATON_CHUNKED_ARRAY_H
#define NETFOLD_AUTOMATON_CHUNKED_ARRAY_H

// An array that only grows at its end, held in chunks of a fixed number of
// elements. Growing never moves what it holds: a vector that doubles holds
// its elements three times over while it moves them, which on the memo of
// one large state is gigabytes. The chunks are mapped from the system, so
// that freeing the array gives them back at once; emptying it keeps them
// for the next fill. Elements are plain data, zero until written.

#include "util/mapped_block.h"

#include <cstddef>
#include <type_traits>
#include <vector>

template <typename T>
class chunked_array {
  static_assert(std::is_trivially_copyable<T>::value && std::is_trivially_default_constructible<T>::value,
                "the chunks hold plain data");

 public:
  std::size_t size() const { return count; }
  T& operator[](std::size_t i) { return static_cast<T*>(chunks[i >> chunk_shift].data())[i & chunk_mask]; }
  const T& operator[](std::size_t i) const {
    return static_cast<const T*>(chunks[i >> chunk_shift].data())[i & chunk_mask];
  }

  void push_back(const T& value) {
    if ((count >> chunk_shift) == chunks.size()) chunks.emplace_back(chunk_elements * sizeof(T));
    (*this)[count++] = value;
  }
  /// Empties the array, which keeps its chunks.
  void clear() { count = 0; }
  /// Drops the elements from `size` on, at most size(); keeps the chunks.
  void shrink_to(std::size_t size) { count = size; }
  /// The storage the chunks take.
  std::size_t held_bytes() const { return chunks.size() * chunk_elements * sizeof(T); }

 private:
  // Chunks of a megabyte or so: few mappings for gigabytes of memo.
  static constexpr unsigned chunk_shift = 16;
  static constexpr std::size_t chunk_elements = std::size_t(1) << chunk_shift;
  static constexpr std::size_t chunk_mask = chunk_elements - 1;

  std::vector<mapped_block> chunks;
  std::size_t count = 0;
};

#endif
