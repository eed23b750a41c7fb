/*
 * Checks the operations of a bddpp_manager against truth tables held in 32-bit masks. Random
 * functions are built twice from the same draws, once through the manager and once with plain bit
 * operations, and a separate walk over the nodes turns each handle back into a mask for
 * comparison. Cofactors, satisfying paths and quantification are recomputed on masks too, so the
 * expected values do not come from the operations under test. The masks limit those tests to five
 * variables, and bit i of an assignment must be the variable with index i. Further tests cover
 * handles from another manager, slots taken again after a collection, very deep graphs, and misuse
 * that ends the process.
 */
#include "bdd/bddpp.h"
#include "bdd/collector.h"

#include "support/run_process.h"
#include "truth_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bdd_test::all_ones;
using bdd_test::truth_table;
using bdd_test::variable_table;

// A manager with variables x0 ... x(n-1).
struct Variables {
  // Variables are appended in order, so x[i] has index i. The truth tables depend on this, because
  // they take bit i of an assignment as the value of that variable.
  explicit Variables(int n) : count(n) {
    for (int i = 0; i < n; ++i) x.push_back(m.New_var_last("x" + std::to_string(i)));
  }
  // Builds a product from one entry per variable: 1 gives the variable, 0 its negation, 2 leaves
  // it out. The vector is copied because the manager takes a pointer to non-const ints.
  bdd cube(const std::vector<int>& lits) {
    std::vector<int> copy(lits);
    return m.Literals_to_bdd(copy.data());
  }
  // Declared before x so that it is destroyed after x: members go in reverse order, and the
  // handles must not outlive their manager.
  bddpp_manager m;
  int count;
  std::vector<bdd> x;
};

// Random functions built by the package and, side by side, as truth tables.
struct RandomFunction {
  bdd f;
  // Bit k is the value of f for assignment k. Bits from 2^count upwards stay 0, otherwise equal
  // functions could compare as different masks.
  std::uint32_t table;
};

// Recurses to at most the given depth and stops early at a literal in about one call out of four.
// Both fields of a result come from the same draws, so handle and table describe the same function
// by construction.
RandomFunction random_function(Variables& v, std::mt19937& random, int depth) {
  bddpp_manager& m = v.m;
  if (depth == 0 || random() % 4 == 0) {
    const int i = static_cast<int>(random() % v.count);
    if (random() % 2 == 0) return {v.x[i], variable_table(i, v.count)};
    // The complement also sets the bits above the table, so it is masked. With two variables x0 is
    // 0xA, ~0xA is 0xFFFFFFF5, and the mask leaves 0x5.
    return {m.Bdd_not(v.x[i]), ~variable_table(i, v.count) & all_ones(v.count)};
  }
  // The operands are drawn in separate statements, which fixes the order in which they consume
  // random numbers and keeps a seed reproducible.
  const RandomFunction a = random_function(v, random, depth - 1);
  const RandomFunction b = random_function(v, random, depth - 1);
  switch (random() % 5) {
    case 0: return {m.Bdd_and(a.f, b.f), a.table & b.table};
    case 1: return {m.Bdd_or(a.f, b.f), a.table | b.table};
    case 2: return {m.Bdd_xor(a.f, b.f), a.table ^ b.table};
    // Xnor needs the mask again because it complements. The other cases combine tables whose high
    // bits are already 0, and in the ite below ~a.table is and-ed with such a table.
    case 3: return {m.Bdd_xnor(a.f, b.f), ~(a.table ^ b.table) & all_ones(v.count)};
    default: {
      const RandomFunction c = random_function(v, random, depth - 1);
      return {m.Bdd_ite(a.f, b.f, c.f), (a.table & b.table) | (~a.table & c.table)};
    }
  }
}

// Returns count + 2 entries: the random ones first, then the constants one and zero, which the
// draws might miss. The raw generator output is used with %, so a seed gives the same functions
// with any standard library.
std::vector<RandomFunction> random_functions(Variables& v, int count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<RandomFunction> functions;
  for (int i = 0; i < count; ++i) functions.push_back(random_function(v, random, 4));
  functions.push_back({v.m.Bdd_one(), all_ones(v.count)});
  functions.push_back({v.m.Bdd_zero(), 0});
  return functions;
}

// Cofactor of a truth table: variable i fixed to value.
std::uint32_t cofactor_table(std::uint32_t table, int i, int value, int n) {
  // The result keeps all 2^n bits but no longer depends on variable i. For x0 and x1 with n = 2
  // the table is 1000 in binary; fixing x0 to 1 reads bits 1, 1, 3, 3 for k = 0 to 3 and gives
  // 1100, the table of x1.
  std::uint32_t result = 0;
  for (unsigned k = 0; k < (1u << n); ++k) {
    const unsigned source = value ? (k | (1u << i)) : (k & ~(1u << i));
    if ((table >> source) & 1u) result |= 1u << k;
  }
  return result;
}

// A function depends on a variable exactly when its two cofactors differ.
bool table_depends_on(std::uint32_t table, int i, int n) {
  return cofactor_table(table, i, 0, n) != cofactor_table(table, i, 1, n);
}

// The cube Bdd_satisfy must give, read off the truth table: from the lowest
// variable the function depends on, go to the 1-side unless it is zero.
std::vector<int> satisfying_path(std::uint32_t table, int n) {
  // Entries stay 2 for variables off the path. For x0 or x1 the table is 1110: x0 has a nonzero
  // 1-side, so its entry becomes 1 and the table 1111, which no longer depends on x1, giving {1,
  // 2}. A zero table also gives all 2s, which reads as the constant one, so callers must leave
  // zero out.
  std::vector<int> lits(n, 2);
  for (int i = 0; i < n; ++i) {
    if (!table_depends_on(table, i, n)) continue;
    const std::uint32_t high = cofactor_table(table, i, 1, n);
    lits[i] = high != 0 ? 1 : 0;
    // Later variables are judged on the chosen cofactor, not on the original function, so a
    // variable that no longer matters on this path is skipped.
    table = high != 0 ? high : cofactor_table(table, i, 0, n);
  }
  return lits;
}

// Table of the product of the literals, starting from the constant one. Entries other than 0 and 1
// add no factor, and the high bits set by the complement vanish against a table that is already
// masked.
std::uint32_t cube_table(const std::vector<int>& lits, int n) {
  std::uint32_t table = all_ones(n);
  for (int i = 0; i < n; ++i) {
    if (lits[i] == 1) table &= variable_table(i, n);
    if (lits[i] == 0) table &= ~variable_table(i, n);
  }
  return table;
}

// Fixes the mentioned variables one after another. The order does not matter, since cofactors by
// different variables commute.
std::uint32_t cofactor_by_literals(std::uint32_t table, const std::vector<int>& lits, int n) {
  for (int i = 0; i < n; ++i)
    if (lits[i] != 2) table = cofactor_table(table, i, lits[i], n);
  return table;
}

// Lists the 3^n vectors over {0, 1, 2} by counting in base 3 with entry 0 as the lowest digit. For
// n = 4 there are 81, and code 5 gives {2, 1, 0, 0}. The last one is all 2s, the empty product.
std::vector<std::vector<int>> all_literal_vectors(int n) {
  std::vector<std::vector<int>> vectors;
  int total = 1;
  for (int i = 0; i < n; ++i) total *= 3;
  for (int code = 0; code < total; ++code) {
    std::vector<int> lits;
    for (int i = 0, c = code; i < n; ++i, c /= 3) lits.push_back(c % 3);
    vectors.push_back(lits);
  }
  return vectors;
}

// Five variables use the full 32 bits of a table.
TEST(BddOperations, ResultsMatchTruthTablesAndEqualFunctionsShareOneHandle) {
  Variables v(5);
  std::map<std::uint32_t, bdd> by_table;
  for (const RandomFunction& r : random_functions(v, 400, 7)) {
    ASSERT_EQ(truth_table(r.f, 5), r.table);
    // emplace keeps the first handle stored for a table, so a later function with the same table
    // is compared with that earlier handle and must be equal to it.
    auto inserted = by_table.emplace(r.table, r.f);
    EXPECT_TRUE(inserted.first->second == r.f);
  }
  // Guards against a generator that yields too few distinct functions for the comparison to mean
  // much.
  EXPECT_GT(by_table.size(), 100u);
}

TEST(BddOperations, ComplementaryOperandsGiveConstantsWithoutNewNodes) {
  Variables v(3);
  bddpp_manager& m = v.m;
  const bdd f = m.Bdd_or(m.Bdd_and(v.x[0], v.x[1]), v.x[2]);
  // Read after f is built, so the nodes of f and of the variables are already counted. The equal
  // count at the end shows that the negations below add no node either.
  const long nodes = m.node_counter;
  EXPECT_TRUE(m.Bdd_and(v.x[0], m.Bdd_not(v.x[0])) == m.Bdd_zero());
  EXPECT_TRUE(m.Bdd_or(v.x[0], m.Bdd_not(v.x[0])) == m.Bdd_one());
  EXPECT_TRUE(m.Bdd_and(f, m.Bdd_not(f)) == m.Bdd_zero());
  EXPECT_TRUE(m.Bdd_and(f, m.Bdd_one()) == f);
  EXPECT_TRUE(m.Bdd_or(f, m.Bdd_zero()) == f);
  EXPECT_TRUE(m.Bdd_or(m.Bdd_zero(), f) == f);
  EXPECT_TRUE(m.Bdd_not(m.Bdd_not(f)) == f);
  EXPECT_TRUE(m.Bdd_xor(f, f) == m.Bdd_zero());
  EXPECT_EQ(m.node_counter, nodes);
}

TEST(BddOperations, SameFunctionBuiltInAnyOrderGivesEqualHandles) {
  Variables v(4);
  bddpp_manager& m = v.m;
  const bdd left = m.Bdd_or(m.Bdd_and(v.x[0], v.x[3]), m.Bdd_and(m.Bdd_not(v.x[1]), v.x[2]));
  const bdd right = m.Bdd_or(m.Bdd_and(v.x[2], m.Bdd_not(v.x[1])), m.Bdd_and(v.x[3], v.x[0]));
  // De Morgan form of the same function: !(!(x3.x0) . (x1 + !x2)) is x0.x3 + !x1.x2.
  const bdd by_morgan = m.Bdd_not(m.Bdd_and(m.Bdd_not(m.Bdd_and(v.x[3], v.x[0])),
                                            m.Bdd_or(v.x[1], m.Bdd_not(v.x[2]))));
  EXPECT_TRUE(left == right);
  EXPECT_TRUE(left == by_morgan);
  // This overload takes two integers in place of a condition handle. Here 1, 1 acts as the
  // variable x1, and -1, -1 on the next line acts as a false condition, so the else operand comes
  // back.
  EXPECT_TRUE(m.Bdd_ite(1, 1, v.x[0], v.x[2]) == m.Bdd_ite(v.x[1], v.x[0], v.x[2]));
  EXPECT_TRUE(m.Bdd_ite(-1, -1, v.x[0], v.x[2]) == v.x[2]);
}

TEST(BddOperations, PredicatesOnConstantsLiteralsAndCubes) {
  Variables v(3);
  bddpp_manager& m = v.m;
  const bdd one = m.Bdd_one();
  const bdd zero = m.Bdd_zero();
  const bdd x0 = v.x[0];
  const bdd x1 = v.x[1];
  const bdd sum = m.Bdd_or(x0, x1);
  struct Case {
    const char* what;
    int result;
    int expected;
  };
  // The calls run while the array is initialised; the loop afterwards just compares, so one
  // failing row does not hide the others. The tautology rows show that the second argument picks
  // the constant, with 0 asking for zero and 5 accepted for one, while the one-argument form
  // accepts either constant.
  const Case cases[] = {
      {"equiv of equal", m.Bdd_equiv(sum, m.Bdd_or(x1, x0)), 1},
      {"equiv of different", m.Bdd_equiv(sum, x0), 0},
      {"zero implies anything", m.Bdd_imply(zero, x1), 1},
      {"x0 implies x0+x1", m.Bdd_imply(x0, sum), 1},
      {"x0+x1 does not imply x0", m.Bdd_imply(sum, x0), 0},
      {"x0 and !x0 exclusive", m.Bdds_excl(x0, m.Bdd_not(x0)), 1},
      {"x0 and x0+x1 not exclusive", m.Bdds_excl(x0, sum), 0},
      {"one is one", m.Bdd_is_one_tautologic(one), 1},
      {"zero is not one", m.Bdd_is_one_tautologic(zero), 0},
      {"zero is zero", m.Bdd_is_zero_tautologic(zero), 1},
      {"tautology 0 of zero", m.Bdd_is_tautology(zero, 0), 1},
      {"tautology 5 of one", m.Bdd_is_tautology(one, 5), 1},
      {"tautology 1 of zero", m.Bdd_is_tautology(zero, 1), 0},
      {"constant zero", m.Bdd_is_tautology(zero), 1},
      {"x0 is not constant", m.Bdd_is_tautology(x0), 0},
      {"x0 is var", m.Bdd_is_var(x0), 1},
      {"!x0 is not var", m.Bdd_is_var(m.Bdd_not(x0)), 0},
      {"!x0 is negvar", m.Bdd_is_negvar(m.Bdd_not(x0)), 1},
      {"one is not var", m.Bdd_is_var(one), 0},
      {"sum is not var", m.Bdd_is_var(sum), 0},
      {"zero is cube", m.Bdd_is_cube(zero), 1},
      {"one is cube", m.Bdd_is_cube(one), 1},
      {"x0+x1 is not cube", m.Bdd_is_cube(sum), 0},
      {"!x0.x1.!x2 is cube", m.Bdd_is_cube(v.cube({0, 1, 0})), 1},
      {"!(x0.x1) is not cube", m.Bdd_is_cube(m.Bdd_not(m.Bdd_and(x0, x1))), 0},
      {"depends on", m.Bdd_depends_on(sum, x1), 1},
      {"does not depend on", m.Bdd_depends_on(sum, v.x[2]), 0},
      {"one depends on nothing", m.Bdd_depends_on(one, x0), 0},
      {"awaited", m.Variable_awaited(sum, 0), 1},
      {"awaited out of range", m.Variable_awaited(sum, 3), 0},
      {"awaited negative", m.Variable_awaited(sum, -1), 0},
      {"common variables", m.exists_common_variables(sum, m.Bdd_and(x1, v.x[2])), 1},
      {"no common variables", m.exists_common_variables(x0, v.x[2]), 0},
      {"constant shares nothing", m.exists_common_variables(one, one), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
}

TEST(BddOperations, VariableSetsComeFromTheSupport) {
  Variables v(4);
  bddpp_manager& m = v.m;
  // Simplifies to x1 + !x3, so x0 and x2 must not appear in the sets.
  const bdd f = m.Bdd_or(m.Bdd_and(v.x[3], v.x[1]), m.Bdd_not(v.x[3]));
  EXPECT_EQ(m.set_of_id_depend_on(f), (std::set<long>{1, 3}));
  EXPECT_EQ(m.set_of_index_depend_on(f), (std::set<long>{1, 3}));
  // Filled with 7 so that an entry left unwritten would show. The second call reuses the array, so
  // it must also reset the 1s from the first.
  std::vector<int> present(4, 7);
  m.Present_variables(f, present.data());
  EXPECT_EQ(present, (std::vector<int>{0, 1, 0, 1}));
  m.Present_variables(m.Bdd_one(), present.data());
  EXPECT_EQ(present, (std::vector<int>{0, 0, 0, 0}));
  EXPECT_TRUE(m.set_of_id_depend_on(m.Bdd_zero()).empty());
}

// The foreign variable has the same name and index as one in v, so it can be told apart by its
// manager but not by its name. The captured text is compared whole, which also fixes the order of
// the two messages.
TEST(BddOperations, ForeignHandlesGiveWarningsAndNeutralResults) {
  Variables v(2);
  bddpp_manager other;
  const bdd foreign = other.New_var_last("x0");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(v.m.set_of_id_depend_on(foreign).empty());
  EXPECT_EQ(v.m.Bdd_depends_on(v.x[0], foreign), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Warning: call  bddpp_manager::set_of_index_depend_on() with a bad manager\n"
            "Error in bddpp_manager::Bdd_node_depends_on():  bad Bdd manager or bdd(s) not "
            "initialized!\n");
}

TEST(BddOperations, LiteralVectorsRoundTripThroughCubes) {
  const int n = 4;
  Variables v(n);
  bddpp_manager& m = v.m;
  for (const std::vector<int>& lits : all_literal_vectors(n)) {
    const bdd cube = v.cube(lits);
    EXPECT_EQ(truth_table(cube, n), cube_table(lits, n));
    std::vector<long> mentioned;
    for (int i = 0; i < n; ++i)
      if (lits[i] != 2) mentioned.push_back(i);
    EXPECT_EQ(m.Bdd_cube_variables(cube), mentioned);
    // The all-2 vector gives the constant one. It leaves the loop here because Bdd_to_literals
    // ends the process when given that constant.
    if (lits == std::vector<int>(n, 2)) {
      EXPECT_TRUE(cube == m.Bdd_one());
      continue;
    }
    EXPECT_EQ(m.Bdd_is_cube(cube), 1);
    // The filler 9 is no valid entry, so equality with lits shows that the absent variables were
    // written as 2 as well.
    std::vector<int> back(n, 9);
    m.Bdd_to_literals(cube, back.data());
    EXPECT_EQ(back, lits);
  }
  // Zero counts as a cube for Bdd_is_cube but mentions no variable, so its literals read back as
  // all 2s.
  EXPECT_TRUE(m.Bdd_cube_variables(m.Bdd_zero()).empty());
  std::vector<int> lits(n, 9);
  m.Bdd_to_literals(m.Bdd_zero(), lits.data());
  EXPECT_EQ(lits, std::vector<int>(n, 2));

  testing::internal::CaptureStderr();
  m.Bdd_to_literals(bdd(), lits.data());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Warning: bddpp_manager::Bdd_node_to_literals() call with a NULL bdd node !\n");
  EXPECT_EQ(lits, std::vector<int>(n, 2));

  // Values other than 0 and 1 contribute nothing.
  EXPECT_TRUE(v.cube({1, 5, -1, 0}) == v.cube({1, 2, 2, 0}));
}

// The result is 0 or 1 when the given values settle the function and 2 when they leave it open.
// For the product, {0, 2} already gives 0 while {1, 2} stays open.
TEST(BddOperations, EvaluationUnderPartialAssignments) {
  Variables v(2);
  bddpp_manager& m = v.m;
  const bdd product = m.Bdd_and(v.x[0], v.x[1]);
  const bdd sum = m.Bdd_or(v.x[0], v.x[1]);
  struct Case {
    bdd f;
    std::vector<int> lits;
    int expected;
  };
  const Case cases[] = {
      {product, {1, 2}, 2}, {product, {0, 2}, 0}, {product, {1, 1}, 1},
      {sum, {2, 1}, 1},     {sum, {2, 2}, 2},     {m.Bdd_zero(), {2, 2}, 0},
      {m.Bdd_not(sum), {0, 0}, 1},
  };
  for (const Case& c : cases) {
    std::vector<int> lits(c.lits);
    EXPECT_EQ(m.Bdd_eval_for_literal(c.f, lits.data()), c.expected);
  }
}

TEST(BddOperations, EvaluationAgreesWithTheTruthTableForEveryPartialAssignment) {
  const int n = 4;
  Variables v(n);
  for (const RandomFunction& r : random_functions(v, 60, 11)) {
    for (std::vector<int> lits : all_literal_vectors(n)) {
      const std::uint32_t restricted = cube_table(lits, n) & r.table;
      const std::uint32_t domain = cube_table(lits, n);
      // domain holds the assignments compatible with lits and is never empty, so the 0 and 1
      // answers cannot both apply. For x0 and x1 with n = 2 and lits {1, 2}, domain is 1010 and
      // restricted is 1000: neither empty nor the whole domain, hence 2.
      const int expected = restricted == 0 ? 0 : restricted == domain ? 1 : 2;
      ASSERT_EQ(v.m.Bdd_eval_for_literal(r.f, lits.data()), expected);
    }
  }
}

TEST(BddOperations, SatisfyFollowsTheThenBranchUnlessItIsZero) {
  const int n = 4;
  Variables v(n);
  bddpp_manager& m = v.m;
  EXPECT_TRUE(m.Bdd_satisfy(m.Bdd_or(v.x[0], v.x[1])) == v.x[0]);
  const bdd not_x0_x1 = m.Bdd_and(m.Bdd_not(v.x[0]), v.x[1]);
  EXPECT_TRUE(m.Bdd_satisfy(not_x0_x1) == not_x0_x1);
  EXPECT_TRUE(m.Bdd_satisfy(m.Bdd_one()) == m.Bdd_one());
  for (const RandomFunction& r : random_functions(v, 200, 3)) {
    // Zero has no satisfying path, and satisfying_path would return the all-2 vector, which stands
    // for one.
    if (r.table == 0) continue;
    const bdd cube = m.Bdd_satisfy(r.f);
    ASSERT_EQ(truth_table(cube, n), cube_table(satisfying_path(r.table, n), n));
    std::vector<int> lits(n, 2);
    // The lower-level form takes node and link type apart and reports the path as literals. The
    // array starts as all 2s, the mark for an absent variable, and must describe the same cube as
    // Bdd_satisfy.
    ASSERT_EQ(m.Bdd_OneSat(r.f.node(), r.f.link_type(), lits.data()), 1);
    EXPECT_TRUE(v.cube(lits) == cube);
  }
}

TEST(BddOperations, KeepFirstVariablesQuantifiesTheOthers) {
  const int n = 4;
  Variables v(n);
  bddpp_manager& m = v.m;
  for (const RandomFunction& r : random_functions(v, 120, 5)) {
    // Keeping no variable asks whether the function can be satisfied at all, so every function but
    // zero becomes one.
    EXPECT_TRUE(m.Bdd_keep_first_variables(r.f, 0) == (r.table ? m.Bdd_one() : m.Bdd_zero()));
    EXPECT_TRUE(m.Bdd_keep_first_variables(r.f, n) == r.f);
    for (int keep = 1; keep < n; ++keep) {
      // Quantifying a variable away is the or of its two cofactors, repeated here for each index
      // from keep upwards. For example, x0.x3 with keep = 1 becomes x0.
      std::uint32_t expected = r.table;
      for (int i = keep; i < n; ++i)
        expected = cofactor_table(expected, i, 0, n) | cofactor_table(expected, i, 1, n);
      ASSERT_EQ(truth_table(m.Bdd_keep_first_variables(r.f, keep), n), expected);
    }
  }
}

// The second operand may be a variable or its negation, with the same result. An operand that is
// not a literal, such as x0 + x1, leaves the function unchanged, and so does a variable it does
// not depend on.
TEST(BddOperations, ExistQuantifiesOneLiteralOnly) {
  const int n = 4;
  Variables v(n);
  bddpp_manager& m = v.m;
  const bdd x0x1 = m.Bdd_and(v.x[0], v.x[1]);
  EXPECT_TRUE(m.Bdd_exist(x0x1, v.x[1]) == v.x[0]);
  EXPECT_TRUE(m.Bdd_exist(x0x1, m.Bdd_not(v.x[1])) == v.x[0]);
  EXPECT_TRUE(m.Bdd_exist(x0x1, m.Bdd_or(v.x[0], v.x[1])) == x0x1);
  EXPECT_TRUE(m.Bdd_exist(x0x1, v.x[3]) == x0x1);
  for (const RandomFunction& r : random_functions(v, 100, 9)) {
    for (int i = 0; i < n; ++i) {
      const std::uint32_t expected = cofactor_table(r.table, i, 0, n) | cofactor_table(r.table, i, 1, n);
      ASSERT_EQ(truth_table(m.Bdd_exist(r.f, v.x[i]), n), expected);
    }
  }
}

TEST(BddOperations, CubeReduceCofactorsByTheLiteralsOfTheCube) {
  const int n = 4;
  Variables v(n);
  bddpp_manager& m = v.m;
  const bdd f = m.Bdd_ite(v.x[0], m.Bdd_and(v.x[1], v.x[2]), m.Bdd_or(m.Bdd_not(v.x[1]), v.x[2]));
  // With x1 = 1 both branches of f become x2, so the test on x0 must disappear and the result must
  // be the plain variable.
  EXPECT_TRUE(m.Bdd_cube_reduce(f, v.x[1]) == m.Bdd_var_by_index(2));
  EXPECT_TRUE(m.Bdd_cube_reduce(f, m.Bdd_one()) == f);
  EXPECT_TRUE(m.Bdd_cube_reduce(f, m.Bdd_zero()) == f);
  EXPECT_TRUE(m.Bdd_cube_reduce(m.Bdd_zero(), v.x[1]) == m.Bdd_zero());

  const auto functions = random_functions(v, 40, 13);
  for (const RandomFunction& r : functions) {
    for (std::vector<int> lits : all_literal_vectors(n)) {
      const std::uint32_t expected = cofactor_by_literals(r.table, lits, n);
      ASSERT_EQ(truth_table(m.Bdd_cube_reduce(r.f, v.cube(lits)), n), expected);
      int out = 0;
      // Kept apart from the next statement because this call fills out, and the order in which
      // function arguments are evaluated is not fixed. The node and the link type together make up
      // the result.
      bdd_node* node = m.Bdd_cube_reduce(r.f.link_type(), r.f.node(), lits.data(), out);
      ASSERT_EQ(truth_table(bdd(&m, out, node), n), expected);
    }
  }
  // A function that is not a cube is read along one of its paths.
  const bdd not_a_cube = m.Bdd_or(m.Bdd_and(v.x[0], v.x[2]), v.x[3]);
  // The path through x0.x2 + x3 takes x0 = 1 and then x2 = 1, where the function is one, so it
  // reduces like the cube x0.x2.
  EXPECT_TRUE(m.Bdd_cube_reduce(functions[0].f, not_a_cube) ==
              m.Bdd_cube_reduce(functions[0].f, m.Bdd_and(v.x[0], v.x[2])));
}

TEST(BddOperations, ReduceIsTheProductOfCofactorsOverThePeeledCubes) {
  const int n = 4;
  Variables v(n);
  bddpp_manager& m = v.m;
  const auto functions = random_functions(v, 40, 17);
  // The operands share no variable, so the first comes back unchanged.
  EXPECT_TRUE(m.Bdd_reduce(m.Bdd_and(v.x[0], v.x[1]), m.Bdd_or(v.x[2], v.x[3])) ==
              m.Bdd_and(v.x[0], v.x[1]));
  for (const RandomFunction& f : functions) {
    for (const RandomFunction& g : functions) {
      if (g.table == 0) continue;
      std::uint32_t expected = all_ones(n);
      // Without a common variable the expected result is f itself, and no cubes are peeled.
      bool disjoint = true;
      for (int i = 0; i < n; ++i)
        if (table_depends_on(f.table, i, n) && table_depends_on(g.table, i, n)) disjoint = false;
      if (disjoint) {
        expected = f.table;
      } else {
        // Takes the satisfying path of what is left of g, multiplies in the cofactor of f along
        // it, then removes that cube from h. The cube is a nonempty part of h, so the loop ends
        // after at most 16 rounds for n = 4. With g = x0 + x1 the cubes are x0 and !x0.x1, so f =
        // x0 gives 1 . 0 = 0.
        for (std::uint32_t h = g.table; h != 0;) {
          const std::vector<int> path = satisfying_path(h, n);
          expected &= cofactor_by_literals(f.table, path, n);
          h &= ~cube_table(path, n);
        }
      }
      const bdd reduced = m.Bdd_reduce(f.f, g.f);
      ASSERT_EQ(truth_table(reduced, n), expected);
      // A cube is used up in one round, so both reductions must then agree.
      if (m.Bdd_is_cube(g.f)) {
        EXPECT_TRUE(reduced == m.Bdd_cube_reduce(f.f, g.f));
      }
    }
  }
}

TEST(BddOperations, IsomorpheCarriesFunctionsIntoACopiedManager) {
  const int n = 5;
  Variables v(n);
  // Copied before the random functions exist, so these must be carried over by Bdd_isomorphe and
  // are not part of the copy from the start.
  bddpp_manager copy(&v.m);
  for (const RandomFunction& r : random_functions(v, 100, 21)) {
    const bdd carried = Bdd_isomorphe(&copy, &v.m, r.f);
    ASSERT_EQ(carried.manager_ref(), &copy);
    ASSERT_EQ(truth_table(carried, n), r.table);
    // Equal text for the sum of products checks that names and structure agree, beyond the
    // function values.
    EXPECT_EQ(copy.Print_sop_to_String(" + ", ".", "!", "", carried, 1),
              v.m.Print_sop_to_String(" + ", ".", "!", "", r.f, 1));
    // Carrying back must give the very handle that was started from, and source and target may be
    // the same manager.
    EXPECT_TRUE(Bdd_isomorphe(&v.m, &copy, carried) == r.f);
    EXPECT_TRUE(Bdd_isomorphe(&v.m, &v.m, r.f) == r.f);
  }
  EXPECT_TRUE(Bdd_isomorphe(&copy, &v.m, bdd()) == bdd());
}

// A collection of the source frees nodes whose slots the next functions
// take: what was carried over from a slot is not what it holds now.
TEST(BddOperations, IsomorpheCarriesTheFunctionASlotHoldsAfterACollection) {
  const int n = 3;
  Variables v(n);
  bddpp_manager copy(&v.m);
  bdd_collector collector(&v.m);
  bdd f = v.m.Bdd_and(v.x[0], v.x[1]);
  // Kept for its address alone and never dereferenced, since the node may be freed below.
  const bdd_node* slot = f.node();
  EXPECT_EQ(truth_table(Bdd_isomorphe(&copy, &v.m, f), n), truth_table(f, n));
  // Drops the test's handle on the node, so that the collection can free its slot.
  f = bdd();
  collector.collect();
  const bdd g = v.m.Bdd_or(v.x[0], v.x[1]);
  // A precondition: with g in another slot the last check would prove nothing. A result remembered
  // for the old function would give 0x88, the table of x0.x1 over three variables, instead of 0xEE
  // for x0 + x1.
  ASSERT_EQ(g.node(), slot) << "the fixture expects the freed slot to be taken again";
  EXPECT_EQ(truth_table(Bdd_isomorphe(&copy, &v.m, g), n), truth_table(g, n));
}

// Deep graphs: the kernels recurse once per variable, never once per node
// of a long list of results.
TEST(BddOperations, ThousandsOfVariablesInOneFunction) {
  const int n = 20000;
  Variables v(n);
  bddpp_manager& m = v.m;
  bdd parity = m.Bdd_zero();
  bdd all = m.Bdd_one();
  // Runs from the last variable to the first, so each step puts a new top node on a finished
  // graph. The other direction would walk down the growing graph at every step.
  for (int i = n - 1; i >= 0; --i) {
    parity = m.Bdd_xor(v.x[i], parity);
    all = m.Bdd_and(v.x[i], all);
  }
  const bdd mixed = m.Bdd_and(parity, m.Bdd_or(all, v.x[n - 1]));
  std::vector<int> lits(n, 1);
  // With every variable at 1 the parity of 20000 ones is even, hence 0. Opening a single variable
  // below makes it undecided.
  EXPECT_EQ(m.Bdd_eval_for_literal(parity, lits.data()), 0);
  EXPECT_EQ(m.Bdd_eval_for_literal(all, lits.data()), 1);
  lits[n / 2] = 2;
  EXPECT_EQ(m.Bdd_eval_for_literal(parity, lits.data()), 2);
  EXPECT_EQ(m.Bdd_is_cube(m.Bdd_satisfy(mixed)), 1);
  // Whatever the first half is, the second half can set its last variable to 1 and use another to
  // correct the parity, so quantifying it leaves one.
  EXPECT_TRUE(m.Bdd_keep_first_variables(mixed, n / 2) == m.Bdd_one());
  EXPECT_EQ(m.set_of_id_depend_on(mixed).size(), static_cast<std::size_t>(n));
  bddpp_manager copy(&m);
  // Fixing every variable to 1 leaves a constant, so a table over zero variables, a single bit, is
  // enough to compare. The node walk then stops at once and never shifts by a large variable id.
  EXPECT_EQ(truth_table(Bdd_isomorphe(&copy, &m, m.Bdd_cube_reduce(mixed, all)), 0),
            truth_table(m.Bdd_cube_reduce(mixed, all), 0));
}

TEST(BddOperations, MisuseEndsTheProcessWithItsMessage) {
  struct Case {
    const char* what;
    std::function<void(bddpp_manager&, const bdd&)> body;
    // A prefix of the expected output, since some messages go on with further text. The ite row
    // expects two messages: the bad index is reported first, and the and operation that follows
    // ends the process.
    std::string message_start;
  };
  const Case cases[] = {
      {"and with an empty handle", [](bddpp_manager& m, const bdd& x) { m.Bdd_and(x, bdd()); },
       "ERROR: call bddpp_manager::Bdd_and() with null reference\nBdd_and("},
      {"or with an empty handle", [](bddpp_manager& m, const bdd& x) { m.Bdd_or(bdd(), x); },
       "ERROR: call bddpp_manager::Bdd_or() with null reference\n"},
      {"ite with a bad index",
       [](bddpp_manager& m, const bdd& x) { m.Bdd_ite(1, 9, x, x); },
       "ERROR: abnormal index in bddpp_manager::Bdd_ite()\n"
       "ERROR: call bddpp_manager::Bdd_and() with null reference\n"},
      {"satisfy of an empty handle", [](bddpp_manager& m, const bdd&) { m.Bdd_satisfy(bdd()); },
       "ERROR: call bddpp_manager::Bdd_OneSat() with null reference\n"},
      {"literals of one",
       [](bddpp_manager& m, const bdd&) {
         int lits[2];
         m.Bdd_to_literals(m.Bdd_one(), lits);
       },
       "ERROR in  bddpp_manager::Bdd_node_to_literals() :\nconstant 1 is not a literal ...\n"},
      {"cube reduce of an empty function",
       [](bddpp_manager& m, const bdd& x) { m.Bdd_cube_reduce(bdd(), x); },
       "Error in Bdd_cube_reduce(): bdd has a Null pointer!\n"},
      {"cube reduce by an empty cube",
       [](bddpp_manager& m, const bdd& x) { m.Bdd_cube_reduce(x, bdd()); },
       "Error in Bdd_cube_reduce(): assertion has a Null pointer!\n"},
      {"evaluation of an empty handle",
       [](bddpp_manager& m, const bdd&) {
         int lits[2] = {2, 2};
         m.Bdd_eval_for_literal(bdd(), lits);
       },
       "error in bddpp_manager::Bdd_eval(): unknown bdd type ...\n"},
  };
  for (const Case& c : cases) {
    // The calls end their process, so each case runs in a child with a manager of its own. It has
    // two variables, which makes 9 an index out of range and two literals enough for the
    // evaluation case.
    const auto result = netfold_test::run_in_child([&] {
      bddpp_manager m;
      const bdd x = m.New_var_last("x");
      m.New_var_last("y");
      c.body(m, x);
    });
    EXPECT_EQ(result.exit_code, 1) << c.what;
    // substr stops at the end of shorter output, so missing text shows up as a failed comparison.
    EXPECT_EQ(result.err.substr(0, c.message_start.size()), c.message_start) << c.what;
    EXPECT_EQ(result.err.back(), '\n') << c.what;
  }
}

}  // namespace
