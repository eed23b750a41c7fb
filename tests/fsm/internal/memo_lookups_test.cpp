/*
 * Feeds the lookup counter whole windows of finds or misses and checks that due() turns false only
 * after a window with too few finds and nothing kept, then true again after fifteen windows of
 * skipped().
 */
#include "fsm/internal/memo_lookups.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// The functions after one window of lookups that are not looked up.
std::size_t skipped_after_a_window(std::size_t finds, bool kept) {
  memo_lookups lookups;
  // The first `finds` lookups succeed and the rest miss; each must be due, so no pause starts
  // inside the window.
  for (std::size_t k = 0; k < memo_lookups::window; ++k) {
    EXPECT_TRUE(lookups.due());
    lookups.looked_up(k < finds, kept);
  }
  // Stays 0 when lookups are still due after the window.
  std::size_t skipped = 0;
  while (!lookups.due()) {
    lookups.skipped();
    ++skipped;
  }
  return skipped;
}

TEST(MemoLookups, StopOnlyWhileAFullMemoFindsFewFunctions) {
  const std::size_t window = memo_lookups::window;
  const struct {
    const char* what;
    std::size_t finds;
    bool kept;
    std::size_t skipped;
  } cases[] = {
      {"a full memo that finds nothing", 0, false, 15 * window},
      {"a full memo that finds just under one in eight", window / 8 - 1, false, 15 * window},
      {"a full memo that finds one in eight", window / 8, false, 0},
      {"a memo with room that finds nothing", 0, true, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(skipped_after_a_window(c.finds, c.kept), c.skipped) << c.what;
}

TEST(MemoLookups, LookUpAgainAfterTheSkippedWindows) {
  memo_lookups lookups;
  // The second round shows that a pause can follow another with the same lengths.
  for (int round = 0; round < 2; ++round) {
    for (std::size_t k = 0; k < memo_lookups::window; ++k) lookups.looked_up(false, false);
    ASSERT_FALSE(lookups.due());
    for (std::size_t k = 0; k < 15 * memo_lookups::window; ++k) lookups.skipped();
    ASSERT_TRUE(lookups.due()) << round;
  }
  // A window of finds keeps lookups due, whatever the misses before it.
  for (std::size_t k = 0; k < memo_lookups::window; ++k) lookups.looked_up(true, true);
  EXPECT_TRUE(lookups.due());
}

}  // namespace
