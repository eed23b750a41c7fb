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

// A memo that keeps its functions through a collection, while it holds no
// more than its bound, serves their values after it, both links, the
// functions' nodes surviving the collection; one over its bound starts
// afresh as any other does.
TEST_F(BddMemo, FunctionsKeptThroughACollectionKeepTheirValues) {
  const struct {
    const char* what;
    std::size_t most_values;
    int computations_after;
  } cases[] = {
      {"within its bound", 2, 0},
      {"over its bound", 1, 2},
  };
  for (const auto& c : cases) {
    bdd_collector collector(&manager);
    bdd_memo<std::string> memo;
    int computations = 0;
    auto text_of = [&](const bdd& g) {
      ++computations;
      return manager.Print_sop_to_String("+", ".", "!", "", g, 1);
    };
    // Made after the collector, so that only keeping them saves their nodes.
    const bdd f = manager.Bdd_and(a, b);
    const std::string f_text = memo.get(f, text_of);
    const std::string not_f_text = memo.get(manager.Bdd_not(f), text_of);
    memo.keep(collector, c.most_values);
    // Over its bound the memo keeps nothing: the nodes are kept here.
    if (c.computations_after > 0) collector.keep(f);
    collector.collect();
    EXPECT_EQ(manager.Print_sop_to_String("+", ".", "!", "", f, 1), f_text) << c.what << ": f's nodes went";
    computations = 0;
    EXPECT_EQ(memo.get(f, text_of), f_text) << c.what;
    EXPECT_EQ(memo.get(manager.Bdd_not(f), text_of), not_f_text) << c.what;
    EXPECT_EQ(computations, c.computations_after) << c.what;
  }
}

// Thousands of functions, both links of each: every value is found again
// once the table has grown many times over, computed once, and a value
// handed out before the growth still reads the same.
TEST_F(BddMemo, ThousandsOfFunctionsKeepTheirValuesAsTheMemoGrows) {
  std::vector<bdd> variables{a, b};
  for (int v = 2; v < 12; ++v) variables.push_back(manager.New_var_last("x" + std::to_string(v)));
  std::vector<bdd> functions;
  for (int k = 0; k < 2048; ++k) {
    bdd minterm = manager.Bdd_one();
    for (int v = 0; v < 12; ++v)
      minterm = manager.Bdd_and(minterm, (k >> v) & 1 ? variables[v] : manager.Bdd_not(variables[v]));
    functions.push_back(minterm);
    functions.push_back(manager.Bdd_not(minterm));
  }
  bdd_memo<int> memo;
  int computations = 0;
  const int& first = memo.get(functions[0], [&](const bdd&) { return ++computations, 0; });
  for (int round = 0; round < 2; ++round)
    for (std::size_t k = 0; k < functions.size(); ++k) {
      const int value = memo.get(functions[k], [&](const bdd&) { return ++computations, static_cast<int>(k); });
      ASSERT_EQ(value, static_cast<int>(k)) << round;
      ASSERT_TRUE(memo.has(functions[k]));
    }
  EXPECT_EQ(computations, static_cast<int>(functions.size()));
  EXPECT_EQ(first, 0);
}

// A memo used with two managers keeps the values of the last one only:
// a node of one is never taken for a node of the other.
TEST_F(BddMemo, AnotherManagerStartsTheMemoAfresh) {
  bddpp_manager other;
  const bdd other_a = other.New_var_last("a");
  bdd_memo<std::string> memo;
  int computations = 0;
  auto named = [&](const std::string& name) {
    return [&computations, name](const bdd&) { return ++computations, name; };
  };
  EXPECT_EQ(memo.get(a, named("here")), "here");
  EXPECT_EQ(memo.get(other_a, named("there")), "there");
  EXPECT_FALSE(memo.has(a));
  EXPECT_EQ(memo.get(a, named("here again")), "here again");
  EXPECT_EQ(computations, 3);
}

}  // namespace
