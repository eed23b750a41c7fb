// Work a thread shares with threads that help: every item done once, by
// whoever takes it, and the poster never left waiting on a helper that
// failed or gone before helpers let go of its items.

#include "util/shared_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> numbered_items(std::size_t count) {
  std::vector<std::string> items;
  for (std::size_t i = 0; i < count; ++i) items.push_back(std::to_string(i));
  return items;
}

std::string result_of(const std::string& item) { return "done " + item; }

// Threads that help with work of `kind`, each in its own way, until
// stopped; they count what they did and what they failed on.
class helping_threads {
 public:
  helping_threads(std::size_t count, const std::string& kind, bool fail,
                  std::chrono::microseconds delay = std::chrono::microseconds(0))
      : registration([] {}) {
    for (std::size_t t = 0; t < count; ++t)
      threads.emplace_back([this, kind, fail, delay] {
        while (!stopping.load()) {
          try {
            shared_work::help(kind, [&](const std::string& item) {
              if (fail) {
                ++failed;
                throw std::runtime_error("helper failed");
              }
              std::this_thread::sleep_for(delay);
              ++done;
              return result_of(item);
            });
          } catch (const std::runtime_error&) {
          }
          std::this_thread::yield();
        }
      });
  }
  ~helping_threads() {
    stopping.store(true);
    for (std::thread& thread : threads) thread.join();
  }
  std::atomic<std::size_t> done{0};
  std::atomic<std::size_t> failed{0};

 private:
  shared_work::helpers registration;
  std::atomic<bool> stopping{false};
  std::vector<std::thread> threads;
};

TEST(SharedWork, EveryItemIsDoneOnceWhoeverTakesIt) {
  struct sharing_case {
    const char* what;
    std::size_t helpers;
    const char* helpers_kind;
    bool helpers_fail;
    bool helpers_do_some;
  };
  const sharing_case cases[] = {
      {"nobody helps", 0, "rows", false, false},
      {"three threads help", 3, "rows", false, true},
      {"the helpers know another kind only", 2, "other", false, false},
      {"the helpers fail on every item they take", 2, "rows", true, false},
  };
  for (const sharing_case& c : cases) {
    helping_threads helping(c.helpers, c.helpers_kind, c.helpers_fail);
    const std::vector<std::string> items = numbered_items(200);
    std::vector<std::size_t> done_here(items.size(), 0);
    std::vector<std::string> results;
    shared_work::share("rows", items,
                       [&](std::size_t i) {
                         ++done_here[i];
                         // Slow enough for the helpers to take their share.
                         std::this_thread::sleep_for(std::chrono::microseconds(500));
                         return result_of(items[i]);
                       },
                       results);
    ASSERT_EQ(results.size(), items.size()) << c.what;
    std::size_t here = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(results[i], result_of(items[i])) << c.what << ", item " << i;
      EXPECT_LE(done_here[i], 1u) << c.what << ", item " << i;
      here += done_here[i];
    }
    EXPECT_EQ(here + helping.done.load(), items.size()) << c.what;
    EXPECT_EQ(helping.done.load() > 0, c.helpers_do_some) << c.what;
    if (c.helpers_fail) {
      EXPECT_GT(helping.failed.load(), 0u) << c.what;
    }
  }
}

// The items and results belong to the poster: when it fails, the call ends
// only once the helpers have let go of them (the sanitizers see a helper
// that writes afterwards).
TEST(SharedWork, APosterThatFailsWaitsForTheItemsInHelpersHands) {
  helping_threads helping(2, "rows", false, std::chrono::milliseconds(2));
  for (int round = 0; round < 5; ++round) {
    auto items = std::make_unique<std::vector<std::string>>(numbered_items(100));
    auto results = std::make_unique<std::vector<std::string>>();
    EXPECT_THROW(shared_work::share("rows", *items,
                                    [&](std::size_t i) -> std::string {
                                      if (i >= 20) throw std::runtime_error("poster failed");
                                      return result_of((*items)[i]);
                                    },
                                    *results),
                 std::runtime_error);
    items.reset();
    results.reset();
  }
  std::vector<std::string> results;
  shared_work::share("rows", numbered_items(3), [](std::size_t i) { return result_of(std::to_string(i)); },
                     results);
  EXPECT_EQ(results, (std::vector<std::string>{"done 0", "done 1", "done 2"}));
}

TEST(SharedWork, APostWakesTheHelpersAndCountsOnce) {
  std::atomic<int> woken{0};
  const std::uint64_t before = shared_work::posts();
  {
    shared_work::helpers registration([&] { ++woken; });
    std::vector<std::string> results;
    shared_work::share("nobody does this", numbered_items(2), [](std::size_t i) { return std::to_string(i); },
                       results);
    EXPECT_EQ(results, (std::vector<std::string>{"0", "1"}));
  }
  EXPECT_EQ(woken.load(), 1);
  EXPECT_EQ(shared_work::posts(), before + 1);
}

}  // namespace
