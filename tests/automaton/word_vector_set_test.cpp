// The word vector set against a std::map of the same vectors: numbers in
// order of addition, found again through the growths of its table and after
// it is emptied and filled anew with vectors of another width.

#include "automaton/word_vector_set.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace {

using word = word_vector_set::word;

// Adds `count` random vectors of `width` words drawn from a few values (so
// that many are met twice) the way a memo does: look up, add when absent.
// Checks every answer against the map.
void fill_and_check(word_vector_set& set, std::size_t width, int count, std::mt19937& random) {
  std::uniform_int_distribution<word> value(0, 5);
  std::map<std::vector<word>, std::size_t> oracle;
  std::vector<word> vector(width);
  for (int i = 0; i < count; ++i) {
    for (word& w : vector) w = value(random) << 3;
    const std::uint64_t hash = set.hash_of(vector.data());
    const std::size_t number = set.number_of(vector.data(), hash);
    auto known = oracle.find(vector);
    if (known != oracle.end()) {
      ASSERT_EQ(number, known->second);
      continue;
    }
    ASSERT_EQ(number, word_vector_set::absent);
    ASSERT_EQ(set.add(vector.data(), hash), oracle.size());
    oracle.emplace(vector, oracle.size());
  }
  ASSERT_EQ(set.size(), oracle.size());
  for (const auto& entry : oracle) {
    EXPECT_EQ(set.number_of(entry.first.data(), set.hash_of(entry.first.data())), entry.second);
    EXPECT_EQ(std::vector<word>(set.words_of(entry.second), set.words_of(entry.second) + width), entry.first);
  }
}

TEST(WordVectorSet, EveryVectorIsNumberedOnceInOrderOfAddition) {
  std::mt19937 random(7);
  word_vector_set set;
  // Widths from none (a single vector) to more words than values met, and
  // vectors wider than a chunk's share of words.
  const struct {
    std::size_t width;
    int count;
  } cases[] = {{0, 20000}, {1, 20000}, {2, 20000}, {7, 20000}, {131073, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    set.clear(c.width);
    fill_and_check(set, c.width, c.count, random);
  }
}

TEST(WordVectorSet, AnEmptiedSetForgetsItsVectors) {
  std::mt19937 random(11);
  word_vector_set set;
  set.clear(2);
  fill_and_check(set, 2, 5000, random);
  set.clear(2);
  EXPECT_EQ(set.size(), 0u);
  const std::vector<word> vector{8, 16};
  EXPECT_EQ(set.number_of(vector.data(), set.hash_of(vector.data())), word_vector_set::absent);
  fill_and_check(set, 2, 5000, random);
}

}  // namespace
