// The chunked array against a vector: elements read back across chunk
// boundaries, and an emptied array filled again reads the new elements.

#include "automaton/chunked_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(ChunkedArray, ElementsReadBackAcrossChunksAndAfterItIsEmptied) {
  chunked_array<std::uint64_t> array;
  for (std::uint64_t round : {1, 2}) {
    SCOPED_TRACE(round);
    std::vector<std::uint64_t> oracle;
    for (std::uint64_t i = 0; i < 40000; ++i) {
      oracle.push_back(i * 2654435761u + round);
      array.push_back(oracle.back());
    }
    ASSERT_EQ(array.size(), oracle.size());
    for (std::size_t i = 0; i < oracle.size(); ++i) ASSERT_EQ(array[i], oracle[i]) << i;
    const std::size_t held = array.held_bytes();
    EXPECT_GE(held, oracle.size() * sizeof(std::uint64_t));
    array.clear();
    EXPECT_EQ(array.size(), 0u);
    EXPECT_EQ(array.held_bytes(), held);
  }
}

}  // namespace
