#include "fsm/internal/output_columns.h"

#include "bdd/collector.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

// Outputs a, b, c in the manager's order, then c again and an output that
// has no variable.
class OutputColumns : public testing::Test {
 protected:
  bddpp_manager manager;
  bdd a, b, c;

  void SetUp() override {
    a = manager.New_var_last("a");
    b = manager.New_var_last("b");
    c = manager.New_var_last("c");
  }

  std::vector<long> output_variables() const { return {0, 1, 2, 2, -1}; }

  // The variables the function depends on, found by its support: a product's
  // path goes through exactly those.
  std::string column_by_support(const bdd& f) {
    std::string column;
    for (long variable : output_variables())
      column += variable >= 0 && manager.Variable_awaited(f, variable) ? '1' : '0';
    return column;
  }
};

struct product_case {
  const char* name;
  bdd (*make)(bddpp_manager&, const bdd& a, const bdd& b, const bdd& c);
};

const product_case products[] = {
    {"false", [](bddpp_manager& m, const bdd&, const bdd&, const bdd&) { return m.Bdd_zero(); }},
    {"true", [](bddpp_manager& m, const bdd&, const bdd&, const bdd&) { return m.Bdd_one(); }},
    {"a", [](bddpp_manager&, const bdd& a, const bdd&, const bdd&) { return a; }},
    {"c", [](bddpp_manager&, const bdd&, const bdd&, const bdd& c) { return c; }},
    {"a.c", [](bddpp_manager& m, const bdd& a, const bdd&, const bdd& c) { return m.Bdd_and(c, a); }},
    {"a.b.c",
     [](bddpp_manager& m, const bdd& a, const bdd& b, const bdd& c) { return m.Bdd_and(a, m.Bdd_and(b, c)); }},
    {"!b", [](bddpp_manager& m, const bdd&, const bdd& b, const bdd&) { return m.Bdd_not(b); }},
    {"a.!b.c", [](bddpp_manager& m, const bdd& a, const bdd& b, const bdd& c) {
       return m.Bdd_and(m.Bdd_and(a, m.Bdd_not(b)), c);
     }},
};

TEST_F(OutputColumns, AProductMarksTheOutputsOnItsPathAndNoOther) {
  output_column_reader reader(manager, output_variables());
  for (const product_case& product : products) {
    const bdd f = product.make(manager, a, b, c);
    const std::string* column = reader.read(f);
    ASSERT_NE(column, nullptr) << product.name;
    EXPECT_EQ(*column, column_by_support(f)) << product.name;
  }
}

// Each read starts from a blank column: an output of an earlier product is
// not carried over.
TEST_F(OutputColumns, AReadForgetsThePathBeforeIt) {
  output_column_reader reader(manager, output_variables());
  const char* const expected[] = {"11000", "11000", "00110", "00000", "11000"};
  const bdd reads[] = {manager.Bdd_and(a, b), manager.Bdd_and(b, a), c, manager.Bdd_zero(), manager.Bdd_and(a, b)};
  for (std::size_t r = 0; r < std::size(reads); ++r) {
    const std::string* column = reader.read(reads[r]);
    ASSERT_NE(column, nullptr) << r;
    EXPECT_EQ(*column, expected[r]) << r;
  }
}

// A collection may free the last product read and give its node to another
// function, whose column is then read anew.
TEST_F(OutputColumns, AColumnIsReadAgainAfterACollection) {
  const bdd g = manager.New_var_last("g");
  output_column_reader reader(manager, output_variables());
  bdd_collector collector(&manager);
  ASSERT_NE(reader.read(manager.Bdd_and(a, g)), nullptr);
  collector.collect();
  const bdd f = manager.Bdd_and(b, g);
  const std::string* column = reader.read(f);
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(*column, "01000");
}

TEST_F(OutputColumns, WhatIsNoProductOfTheManagerIsLeftToTheCaller) {
  output_column_reader reader(manager, output_variables());
  bddpp_manager other;
  const bdd foreign = other.New_var_last("a");
  const bdd not_products[] = {manager.Bdd_or(a, b), manager.Bdd_xor(b, c), bdd(), foreign};
  for (const bdd& f : not_products) EXPECT_EQ(reader.read(f), nullptr);
}

}  // namespace
