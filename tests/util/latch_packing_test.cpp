// The packing of latch vectors against the rule it follows, latch i as bit
// i % 64 of word i / 64 and bit i % 8 of byte i / 8, computed here bit by
// bit, for lengths on both sides of the byte and word boundaries.

#include "util/latch_packing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Latch i of vector `pattern` is set where (i * 7 + pattern * 3) % 5 == 0:
// neighbours differ, and so do the patterns.
std::vector<int> vector_of(std::size_t latches, int pattern) {
  std::vector<int> values(latches);
  for (std::size_t i = 0; i < latches; ++i) values[i] = (i * 7 + pattern * 3) % 5 == 0 ? 1 : 0;
  return values;
}

std::vector<std::uint64_t> expected_words(const std::vector<int>& values) {
  std::vector<std::uint64_t> words((values.size() + 63) / 64, 0);
  for (std::size_t i = 0; i < values.size(); ++i)
    if (values[i] == 1) words[i / 64] |= std::uint64_t{1} << (i % 64);
  return words;
}

std::string expected_bytes(const std::vector<int>& values) {
  std::string bytes((values.size() + 7) / 8, '\0');
  for (std::size_t i = 0; i < values.size(); ++i)
    if (values[i] == 1) bytes[i / 8] = static_cast<char>(bytes[i / 8] | (1 << (i % 8)));
  return bytes;
}

class latch_packing_lengths : public ::testing::TestWithParam<std::size_t> {};

TEST_P(latch_packing_lengths, packs_each_latch_into_its_bit_and_unpacks_it_back) {
  const latch_packing packing(GetParam());
  ASSERT_EQ(packing.latches(), GetParam());
  ASSERT_EQ(packing.words(), (GetParam() + 63) / 64);
  ASSERT_EQ(packing.bytes(), (GetParam() + 7) / 8);
  for (int pattern = 0; pattern < 5; ++pattern) {
    const std::vector<int> values = vector_of(GetParam(), pattern);
    // Words past the packing's own stay as they were.
    std::vector<std::uint64_t> words(packing.words() + 1, ~std::uint64_t{0});
    packing.pack(values.data(), words.data());
    EXPECT_EQ(std::vector<std::uint64_t>(words.begin(), words.end() - 1), expected_words(values)) << pattern;
    EXPECT_EQ(words.back(), ~std::uint64_t{0});
    std::vector<int> read(GetParam(), 2);
    packing.unpack(words.data(), read.data());
    EXPECT_EQ(read, values) << pattern;
    for (std::size_t i = 0; i < values.size(); ++i)
      EXPECT_EQ(latch_packing::is_set(words.data(), i), values[i] == 1) << pattern << " latch " << i;
  }
}

TEST_P(latch_packing_lengths, writes_the_words_out_as_bytes_low_first_and_reads_them_back) {
  const latch_packing packing(GetParam());
  for (int pattern = 0; pattern < 5; ++pattern) {
    const std::vector<int> values = vector_of(GetParam(), pattern);
    const std::vector<std::uint64_t> words = expected_words(values);
    std::string bytes(packing.bytes() + 1, '\x5a');
    packing.write_bytes(words.data(), &bytes[0]);
    EXPECT_EQ(bytes.substr(0, packing.bytes()), expected_bytes(values)) << pattern;
    EXPECT_EQ(bytes.back(), '\x5a') << "a byte past the vector was written";
    std::vector<std::uint64_t> read(packing.words(), ~std::uint64_t{0});
    packing.read_bytes(bytes.data(), read.data());
    EXPECT_EQ(read, words) << pattern;
  }
}

// A vector written out by another process may carry set bits past its
// last latch; the packed vector never does, or equal states would differ.
TEST_P(latch_packing_lengths, reads_no_bit_past_the_last_latch) {
  const latch_packing packing(GetParam());
  const std::string all_set(packing.bytes(), '\xff');
  std::vector<std::uint64_t> read(packing.words(), 0);
  packing.read_bytes(all_set.data(), read.data());
  EXPECT_EQ(read, expected_words(std::vector<int>(GetParam(), 1)));
}

INSTANTIATE_TEST_SUITE_P(around_bytes_and_words, latch_packing_lengths,
                         ::testing::Values(0, 1, 7, 8, 9, 63, 64, 65, 130));

TEST(latch_packing, takes_only_a_value_of_one_for_a_set_latch) {
  const latch_packing packing(4);
  const int values[] = {2, 1, 0, -1};
  std::uint64_t word = ~std::uint64_t{0};
  packing.pack(values, &word);
  EXPECT_EQ(word, 2u);
}

}  // namespace
