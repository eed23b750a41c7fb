#include "fsm/internal/bdd_memo.h"

#include "bdd/collector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each request names a handle; `computed` says whether the memo must call
// the computation for it, given the requests before it in the table.
struct memo_request {
  const char* handle;
  bool computed;
};

class BddMemo : public testing::Test {
 protected:
  bddpp_manager manager;
  bdd a, b;

  void SetUp() override {
    a = manager.New_var_last("a");
    b = manager.New_var_last("b");
  }

  bdd handle_named(const std::string& name) {
    if (name == "a") return a;
    if (name == "!a") return manager.Bdd_not(a);
    if (name == "a.b") return manager.Bdd_and(a, b);
    if (name == "b.a") return manager.Bdd_and(b, a);
    if (name == "1") return manager.Bdd_one();
    if (name == "0") return manager.Bdd_zero();
    return bdd();
  }
};

TEST_F(BddMemo, AFunctionIsComputedOnceAndAnEmptyHandleEveryTime) {
  const std::vector<memo_request> requests = {
      {"a", true},    {"a", false},   {"!a", true},  {"!a", false}, {"a.b", true},
      {"b.a", false}, {"1", true},    {"0", true},   {"1", false},  {"empty", true},
      {"empty", true}, {"a", false},
  };
  bdd_memo<std::string> memo;
  for (const memo_request& request : requests) {
    const bdd f = handle_named(request.handle);
    bool called = false;
    const std::string& text = memo.get(f, [&](const bdd& g) {
      called = true;
      return g.node() == nullptr ? std::string("empty")
                                 : manager.Print_sop_to_String("+", ".", "!", "", g, 1);
    });
    EXPECT_EQ(called, request.computed) << request.handle;
    const std::string expected =
        f.node() == nullptr ? "empty" : manager.Print_sop_to_String("+", ".", "!", "", f, 1);
    EXPECT_EQ(text, expected) << request.handle;
  }
}

// A collection may free a node and make it again for another function: the
// memo, keyed by nodes, starts afresh after each collection of its manager,
// even for a function that was kept through it.
TEST_F(BddMemo, ACollectionOfTheManagerEmptiesTheMemo) {
  bdd_collector collector(&manager);
  const bdd f = manager.Bdd_and(a, b);
  bdd_memo<std::string> memo;
  int computations = 0;
  auto text_of = [&](const bdd& g) {
    ++computations;
    return manager.Print_sop_to_String("+", ".", "!", "", g, 1);
  };
  memo.get(f, text_of);
  memo.get(f, text_of);
  EXPECT_EQ(computations, 1);
  collector.keep(f);
  collector.collect();
  EXPECT_EQ(memo.get(f, text_of), "a.b");
  EXPECT_EQ(computations, 2);
  const bdd g = manager.Bdd_or(a, b);
  const std::string g_text = manager.Print_sop_to_String("+", ".", "!", "", g, 1);
  EXPECT_EQ(memo.get(g, text_of), g_text);
  EXPECT_EQ(memo.get(f, text_of), "a.b");
  EXPECT_EQ(computations, 3);
}

}  // namespace
