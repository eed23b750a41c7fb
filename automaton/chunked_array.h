#ifndef NETFOLD_AUTOMATON_CHUNKED_ARRAY_H
#define NETFOLD_AUTOMATON_CHUNKED_ARRAY_H

// An array that only grows at its end, held in chunks of a fixed number of
// elements. Growing never moves what it holds: a vector that doubles holds
// its elements three times over while it moves them, which on the memo of
// one large state is gigabytes. Emptying it keeps the chunks for the next
// fill.

#include <cstddef>
#include <memory>
#include <vector>

template <typename T>
class chunked_array {
 public:
  std::size_t size() const { return count; }
  T& operator[](std::size_t i) { return chunks[i >> chunk_shift][i & chunk_mask]; }
  const T& operator[](std::size_t i) const { return chunks[i >> chunk_shift][i & chunk_mask]; }

  void push_back(const T& value) {
    if ((count >> chunk_shift) == chunks.size()) chunks.emplace_back(new T[chunk_elements]);
    (*this)[count++] = value;
  }
  /// Empties the array, which keeps its chunks.
  void clear() { count = 0; }
  /// The storage the chunks take.
  std::size_t held_bytes() const { return chunks.size() * chunk_elements * sizeof(T); }

 private:
  static constexpr unsigned chunk_shift = 14;
  static constexpr std::size_t chunk_elements = std::size_t(1) << chunk_shift;
  static constexpr std::size_t chunk_mask = chunk_elements - 1;

  std::vector<std::unique_ptr<T[]>> chunks;
  std::size_t count = 0;
};

#endif
