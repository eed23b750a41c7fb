// When a run without -j starts workers: once it has lasted, with many
// states waiting, or with two waiting where each state took long.

#include "driver/batch_scheduling.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>

namespace {

using std::chrono::milliseconds;

struct start_case {
  std::size_t waiting;
  std::size_t expanded;
  milliseconds lasted;
  bool starts;
  const char* what;
};

TEST(DefaultWorkers, StartOnRunsThatLastWithStatesToKeepThemBusy) {
  const start_case cases[] = {
      {16, 40, milliseconds(100), true, "many states waiting once the run lasted"},
      {16, 40, milliseconds(99), false, "a run too short for the automata to pay"},
      {15, 40, milliseconds(200), false, "too few waiting for states of 5 ms"},
      {2, 4, milliseconds(200), true, "two waiting for states of 50 ms"},
      {2, 5, milliseconds(200), false, "two waiting for states of 40 ms"},
      {1, 1, milliseconds(5000), false, "a chain: one state waiting, however long"},
      {3, 0, milliseconds(500), false, "nothing expanded yet to tell"},
  };
  for (const start_case& c : cases)
    EXPECT_EQ(default_workers_would_pay(c.waiting, c.expanded, c.lasted), c.starts) << c.what;
}

}  // namespace
