// The packed state set against a map of plain latch vectors: numbers in
// order of addition, vectors read back as written, absent vectors not found,
// across word boundaries, storage blocks and every rehash of the table.

#include "automaton/packed_state_set.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <random>
#include <vector>

namespace {

using latch_vector = std::vector<int>;

std::vector<std::uint64_t> packed(const packed_state_set& set, const latch_vector& values) {
  std::vector<std::uint64_t> words(set.packing().words());
  set.packing().pack(values.data(), words.data());
  return words;
}

// Every vector with a single latch set comes first, so that a bit packed
// into the wrong word or position meets its neighbours; then random ones.
std::vector<latch_vector> distinct_vectors(std::size_t latches, std::size_t wanted, std::mt19937_64& random) {
  std::map<latch_vector, bool> seen;
  std::vector<latch_vector> vectors;
  auto offer = [&](const latch_vector& values) {
    if (vectors.size() < wanted && seen.emplace(values, true).second) vectors.push_back(values);
  };
  offer(latch_vector(latches, 0));
  for (std::size_t i = 0; i < latches; ++i) {
    latch_vector single(latches, 0);
    single[i] = 1;
    offer(single);
  }
  while (vectors.size() < wanted) {
    latch_vector values(latches);
    for (int& value : values) value = static_cast<int>(random() & 1);
    offer(values);
  }
  return vectors;
}

struct set_case {
  std::size_t latches;
  std::size_t states;
};

class packed_state_set_sizes : public ::testing::TestWithParam<set_case> {};

TEST_P(packed_state_set_sizes, numbers_states_in_order_and_reads_them_back_after_every_rehash) {
  const set_case c = GetParam();
  std::mt19937_64 random(c.latches * 7919 + c.states);
  const std::vector<latch_vector> vectors = distinct_vectors(c.latches, c.states, random);
  packed_state_set set(c.latches);
  EXPECT_EQ(set.packing().words(), (c.latches + 63) / 64);
  for (std::size_t k = 0; k < vectors.size(); ++k) {
    const auto words = packed(set, vectors[k]);
    ASSERT_EQ(set.number_of(words.data()), 0u) << "state " << k + 1 << " found before it was added";
    ASSERT_EQ(set.add(words.data()), k + 1);
    ASSERT_EQ(set.number_of(words.data()), k + 1);
  }
  ASSERT_EQ(set.size(), vectors.size());
  latch_vector read(c.latches, 2);
  for (std::size_t k = 0; k < vectors.size(); ++k) {
    set.unpack(k + 1, read.data());
    ASSERT_EQ(read, vectors[k]) << "state " << k + 1;
    ASSERT_EQ(set.number_of(packed(set, vectors[k]).data()), k + 1) << "state " << k + 1;
  }
}

TEST_P(packed_state_set_sizes, does_not_find_states_it_was_not_given) {
  const set_case c = GetParam();
  if (c.latches < 2) GTEST_SKIP() << "every vector of this length is recorded";
  std::mt19937_64 random(c.latches + 1);
  const std::vector<latch_vector> vectors = distinct_vectors(c.latches, c.states + 200, random);
  packed_state_set set(c.latches);
  for (std::size_t k = 0; k < c.states; ++k) set.add(packed(set, vectors[k]).data());
  for (std::size_t k = c.states; k < vectors.size(); ++k)
    ASSERT_EQ(set.number_of(packed(set, vectors[k]).data()), 0u) << "vector " << k;
}

// 1 latch: both vectors; 63, 64, 65: around a word boundary; 200: four
// words, the last one partly used; 20 latches and 150,000 states: across
// the blocks of the storage and fifteen rehashes of the table.
INSTANTIATE_TEST_SUITE_P(latch_counts, packed_state_set_sizes,
                         ::testing::Values(set_case{1, 2}, set_case{63, 3000}, set_case{64, 3000},
                                           set_case{65, 3000}, set_case{200, 3000},
                                           set_case{20, 150000}));

TEST(packed_state_set, holds_the_one_state_of_a_circuit_without_latches) {
  packed_state_set set(0);
  EXPECT_EQ(set.packing().words(), 0u);
  std::uint64_t none = 0;
  EXPECT_EQ(set.number_of(&none), 0u);
  EXPECT_EQ(set.add(&none), 1u);
  EXPECT_EQ(set.number_of(&none), 1u);
}

// At the end of an exploration the set hands its vectors over to the
// writers: numbered as the states, and no longer in the set.
TEST(packed_state_set, gives_its_vectors_away_numbered_as_its_states) {
  std::mt19937_64 random(5);
  const std::vector<latch_vector> vectors = distinct_vectors(70, 300, random);
  packed_state_set set(70);
  for (const latch_vector& values : vectors) set.add(packed(set, values).data());
  const packed_latch_vectors taken = set.take_vectors();
  ASSERT_EQ(taken.size(), vectors.size());
  latch_vector read(70, 2);
  for (std::size_t k = 0; k < vectors.size(); ++k) {
    taken.packing().unpack(taken.words_of(k + 1), read.data());
    ASSERT_EQ(read, vectors[k]) << "state " << k + 1;
  }
  EXPECT_EQ(set.size(), 0u);
  EXPECT_EQ(set.number_of(packed(set, vectors[0]).data()), 0u);
  EXPECT_EQ(set.add(packed(set, vectors[1]).data()), 1u);
}

}  // namespace

// The numbers are bounded by what the outputs hold: the state past the
// bound is refused, not numbered by wrapping around, and the set stays as
// it was. Run with bounds small enough to reach, the table's growth
// included.
TEST(packed_state_set, refuses_a_state_past_the_largest_number_and_keeps_the_others) {
  for (std::size_t largest : {1, 2, 17, 1000}) {
    packed_state_set set(12, largest);
    std::mt19937_64 random(largest);
    const std::vector<latch_vector> vectors = distinct_vectors(12, largest + 1, random);
    for (std::size_t i = 0; i < largest; ++i) EXPECT_EQ(set.add(packed(set, vectors[i]).data()), i + 1);
    const std::vector<std::uint64_t> extra = packed(set, vectors[largest]);
    try {
      set.add(extra.data());
      ADD_FAILURE() << "state " << largest + 1 << " was numbered past the bound " << largest;
    } catch (const state_numbers_exhausted& refused) {
      EXPECT_EQ(refused.largest_number, largest);
      EXPECT_NE(std::string(refused.what()).find("more than " + std::to_string(largest) + " states"),
                std::string::npos)
          << refused.what();
    }
    EXPECT_EQ(set.size(), largest);
    EXPECT_EQ(set.number_of(extra.data()), 0u);
    for (std::size_t i = 0; i < largest; ++i) EXPECT_EQ(set.number_of(packed(set, vectors[i]).data()), i + 1);
  }
}
