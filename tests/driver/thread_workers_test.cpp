// Threads that expand batches: a retired thread ends between two batches,
// its automaton freed, and the others go on with the batches it left.

#include "automaton/batch_expander.h"
#include "automaton/b_automaton.h"
#include "automaton/state_batch.h"
#include "driver/automaton_copies.h"
#include "driver/thread_workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string s27_text() {
  std::ifstream file(std::string(NETFOLD_TEST_DATA) + "/iscas89/s27.blif");
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Two states of s27's latches, all 0 and all 1.
std::string two_state_batch(b_automaton& automaton) {
  // The packing is sized from the automaton's own number of state variables, so the request fits
  // any automaton read from the same text.
  const latch_packing packing(static_cast<std::size_t>(automaton.nb_state_vars()));
  state_batch batch;
  // At least one word per state keeps the index of the second state inside the vector even when
  // the packing needs no words.
  batch.words_per_state = std::max<std::size_t>(packing.words(), 1);
  // Zeroed words already are the first state, so only the second one is packed below.
  batch.words.assign(2 * batch.words_per_state, 0);
  const std::vector<int> ones(packing.latches(), 1);
  packing.pack(ones.data(), &batch.words[batch.words_per_state]);
  return batch_request_bytes(batch);
}

TEST(ThreadWorkers, ARetiredThreadFreesItsAutomatonAndTheOthersTakeItsBatches) {
  const std::string text = s27_text();
  std::vector<b_automaton*> automata;
  for (int t = 0; t < 3; ++t) automata.push_back(read_automaton_again(text, "s27.blif", false));
  b_automaton* own = read_automaton_again(text, "s27.blif", false);
  ASSERT_TRUE(std::none_of(automata.begin(), automata.end(), [](b_automaton* a) { return a == nullptr; }));
  ASSERT_NE(own, nullptr);
  const std::string request = two_state_batch(*own);
  // The expected bytes come from an automaton that is never handed to the threads.
  const std::string expected = batch_expander(*own, exploration_mode::compact).expand(request);
  ASSERT_FALSE(expected.empty());

  std::vector<b_automaton*> released;
  // The callback frees the automaton, so the recorded pointers serve only for comparing addresses
  // later.
  thread_workers workers(automata, exploration_mode::compact, {}, 3, nullptr, [&](b_automaton* automaton) {
    released.push_back(automaton);
    release_automaton_read_again(automaton);
  });
  ASSERT_EQ(workers.count(), 3u);
  // Two rounds take the count from 3 to 2, then to 1. Five batches are sent before each retirement
  // and received after it, so none may be lost with the thread that leaves.
  for (std::size_t left = 2; left >= 1; --left) {
    for (int b = 0; b < 5; ++b) workers.send(request);
    EXPECT_TRUE(workers.retire_worker());
    EXPECT_EQ(workers.count(), left);
    for (int b = 0; b < 5; ++b) EXPECT_EQ(workers.receive(), expected) << left << " threads left, batch " << b;
  }
  // The last thread refuses to retire and must still answer a batch.
  EXPECT_FALSE(workers.retire_worker()) << "the last thread retired";
  EXPECT_EQ(workers.count(), 1u);
  workers.send(request);
  EXPECT_EQ(workers.receive(), expected);
  ASSERT_EQ(released.size(), 2u);
  for (b_automaton* automaton : released)
    EXPECT_NE(std::find(automata.begin(), automata.end(), automaton), automata.end());
  // Two different addresses show that no automaton was released twice.
  EXPECT_NE(released[0], released[1]);
}

}  // namespace
