// The store of packed latch vectors: numbers in order of addition, each
// vector read back as it was given, whether packed or as values, across
// the blocks of the store, whose vectors never move.

#include "util/packed_latch_vectors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Vector k of `latches` bits: the bits of k, spread over every latch, so
// that the vectors of a store of fewer than 2^latches differ.
std::vector<int> vector_of(std::size_t latches, std::size_t k) {
  std::vector<int> values(latches);
  for (std::size_t i = 0; i < latches; ++i) values[i] = static_cast<int>((k >> (i % 20)) & 1);
  return values;
}

struct store_case {
  std::size_t latches;
  std::size_t vectors;
};

class packed_latch_vectors_sizes : public ::testing::TestWithParam<store_case> {};

// Even vectors are appended packed, odd ones as values: both read back.
TEST_P(packed_latch_vectors_sizes, numbers_vectors_in_order_and_reads_them_back_where_they_were_put) {
  const store_case c = GetParam();
  packed_latch_vectors store(c.latches);
  EXPECT_EQ(store.packing().latches(), c.latches);
  std::vector<std::uint64_t> words(store.packing().words());
  std::vector<const std::uint64_t*> places;
  for (std::size_t k = 0; k < c.vectors; ++k) {
    const std::vector<int> values = vector_of(c.latches, k);
    std::size_t number = 0;
    if (k % 2 == 0) {
      store.packing().pack(values.data(), words.data());
      number = store.append(words.data());
    } else {
      number = store.append_values(values.data());
    }
    ASSERT_EQ(number, k + 1);
    places.push_back(store.words_of(number));
  }
  ASSERT_EQ(store.size(), c.vectors);
  std::vector<int> read(c.latches, 2);
  for (std::size_t k = 0; k < c.vectors; ++k) {
    ASSERT_EQ(store.words_of(k + 1), places[k]) << "vector " << k + 1 << " moved";
    store.packing().unpack(store.words_of(k + 1), read.data());
    ASSERT_EQ(read, vector_of(c.latches, k)) << "vector " << k + 1;
  }
}

// 3 latches: less than a word; 64 and 130: one and three words; 20
// latches and 140,000 vectors: across three blocks.
INSTANTIATE_TEST_SUITE_P(latch_counts, packed_latch_vectors_sizes,
                         ::testing::Values(store_case{3, 8}, store_case{64, 1000}, store_case{130, 1000},
                                           store_case{20, 140000}));

TEST(packed_latch_vectors, counts_the_vectors_of_no_latches) {
  packed_latch_vectors store(0);
  EXPECT_EQ(store.append_values(nullptr), 1u);
  EXPECT_EQ(store.append(nullptr), 2u);
  EXPECT_EQ(store.size(), 2u);
}

}  // namespace
