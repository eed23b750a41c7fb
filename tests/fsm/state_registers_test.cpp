#include "fsm/state_registers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// Latches on both sides of the 64-bit word boundaries, states with
// different patterns: each state reads back its own values.
TEST(StateRegisters, EachStateReadsBackTheValuesItWasRecordedWith) {
  for (int latches : {0, 1, 63, 64, 65, 130}) {
    SCOPED_TRACE(std::to_string(latches) + " latches");
    state_registers registers(std::vector<std::string>(latches, "l"));
    std::vector<std::vector<int>> recorded;
    for (int state = 0; state < 5; ++state) {
      std::vector<int> values(latches);
      for (int i = 0; i < latches; ++i) values[i] = (i * 7 + state * 3) % 5 == 0 ? 1 : 0;
      registers.add_state(values.data());
      recorded.push_back(values);
    }
    ASSERT_EQ(registers.states(), 5);
    for (int state = 1; state <= 5; ++state) {
      const std::vector<bool> values = registers.values_of(state);
      ASSERT_EQ(values.size(), static_cast<std::size_t>(latches));
      for (int i = 0; i < latches; ++i) EXPECT_EQ(values[i], recorded[state - 1][i] == 1) << "state " << state << " latch " << i;
    }
    EXPECT_TRUE(registers.values_of(0).empty());
    EXPECT_TRUE(registers.values_of(6).empty());
  }
}

// The values are what the exploration's literal vectors hold: only 1 sets.
TEST(StateRegisters, OnlyOneSetsALatch) {
  state_registers registers({"a", "b", "c"});
  const int values[] = {2, 1, 0};
  registers.add_state(values);
  EXPECT_EQ(registers.values_of(1), (std::vector<bool>{false, true, false}));
}

// The exploration hands over the vectors its state set numbered: state n
// shows vector n.
TEST(StateRegisters, StatesTakenOverShowTheVectorsOfTheirNumbers) {
  packed_latch_vectors vectors(66);
  std::vector<std::vector<int>> recorded;
  for (int state = 0; state < 3; ++state) {
    std::vector<int> values(66, 0);
    values[state] = 1;
    values[63 + state] = 1;
    std::vector<std::uint64_t> words(vectors.packing().words());
    vectors.packing().pack(values.data(), words.data());
    vectors.append(words.data());
    recorded.push_back(values);
  }
  const state_registers registers(std::vector<std::string>(66, "l"), std::move(vectors));
  ASSERT_EQ(registers.states(), 3);
  for (int state = 1; state <= 3; ++state) {
    const std::vector<bool> values = registers.values_of(state);
    ASSERT_EQ(values.size(), 66u);
    for (std::size_t i = 0; i < values.size(); ++i)
      EXPECT_EQ(values[i], recorded[state - 1][i] == 1) << "state " << state << " latch " << i;
  }
  EXPECT_TRUE(registers.values_of(4).empty());
}

}  // namespace
