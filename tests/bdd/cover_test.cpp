/*
 * Checks the sums of products a bddpp_manager derives from a function: the four types of Bdd_sop,
 * the prime, essential and irredundant covers, and the single implicant. Functions are written as
 * text or truth tables and turned into handles by a Letters object, whose manager must also
 * compute the cover, since handles of another manager are refused. Covers with a known order are
 * compared handle by handle, which works because equal functions of one manager have equal
 * handles. Covers of random functions are judged by their truth tables instead. Calls that end the
 * process run in a child, whose exit code and error text are examined.
 */
#include "bdd/bddpp.h"
#include "bdd/internal/large_primes.h"

#include "support/run_process.h"
#include "truth_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bdd_test::all_ones;
using bdd_test::truth_table;
using bdd_test::variable_table;

// Variables named a, b, c, d, e (x0 ... x4 in the comments).
struct Letters {
  // Variable i gets index i and the letter 'a' + i. With n = 0 the manager starts empty, for a
  // test that adds variables under names of its own.
  explicit Letters(int n) {
    for (int i = 0; i < n; ++i) v.push_back(m.New_var_last(std::string(1, static_cast<char>('a' + i))));
  }
  // A product written like "a!bc".
  bdd product(const std::string& text) {
    // Starting from one makes the empty text the constant one. In "a!bc" the '!' at position 1
    // moves i on to the b, so the factors are a, !b and c. The text may hold only letters of
    // existing variables, each after at most one '!'.
    bdd p = m.Bdd_one();
    for (std::size_t i = 0; i < text.size(); ++i) {
      const bool negated = text[i] == '!';
      if (negated) ++i;
      const bdd& x = v[text[i] - 'a'];
      p = m.Bdd_and(p, negated ? m.Bdd_not(x) : x);
    }
    return p;
  }
  // A sum of products written like "a!b+c".
  bdd sum(const std::string& text) {
    // An empty text has no terms and leaves the constant zero.
    bdd f = m.Bdd_zero();
    std::istringstream terms(text);
    for (std::string term; std::getline(terms, term, '+');) f = m.Bdd_or(f, product(term));
    return f;
  }
  // The function of the truth table over the first n variables (bit k for
  // the assignment whose variable i is bit i of k).
  bdd from_table(std::uint32_t table, int n) {
    // Adds up one full product per set bit. With n = 2 and table 0b1000 only k = 3 counts, its
    // literals are {1, 1}, and the result is ab. Callers pass the number of variables the manager
    // has, and n can be at most 5 for a 32-bit table.
    bdd f = m.Bdd_zero();
    for (unsigned k = 0; k < (1u << n); ++k) {
      if (!((table >> k) & 1u)) continue;
      std::vector<int> lits(n);
      for (int i = 0; i < n; ++i) lits[i] = (k >> i) & 1;
      f = m.Bdd_or(f, m.Literals_to_bdd(lits.data()));
    }
    return f;
  }
  // Splits like sum but keeps the terms apart in written order, so that a cover can be compared
  // with them element by element.
  std::vector<bdd> products(const std::string& text) {
    std::vector<bdd> result;
    std::istringstream terms(text);
    for (std::string term; std::getline(terms, term, '+');) result.push_back(product(term));
    return result;
  }
  // Declared before v, so it is destroyed after it and the handles in v do not outlive their
  // manager.
  bddpp_manager m;
  std::vector<bdd> v;
};

std::vector<bdd> as_vector(const std::list<bdd>& l) { return std::vector<bdd>(l.begin(), l.end()); }

// The list starts with two stale products, so a call that appended to it instead of replacing its
// contents would fail the comparisons in the tests.
std::vector<bdd> cover_of(bddpp_manager& m, const bdd& f, int type) {
  std::list<bdd> cover{m.Bdd_one(), m.Bdd_one()};  // cleared by the call
  m.Bdd_sop(f, cover, type);
  return as_vector(cover);
}

TEST(BddCovers, DocumentedCoversInTheirOrder) {
  Letters l(4);
  struct Case {
    const char* function;
    int type;
    const char* cover;
  };
  // The rows for a+b tell the types apart: type 0 makes the products disjoint, giving a and !ab,
  // while types 1 and 2 keep the overlapping a and b. In ab+!ac+bc the product bc is implied by
  // the other two together, so type 2 drops it.
  const Case cases[] = {
      {"a+b", 0, "a+!ab"},
      {"a+b", 1, "a+b"},
      {"a+b", 2, "a+b"},
      {"ab+!ac", 0, "ab+!ac"},
      {"ab+!ac", 1, "ab+!ac"},
      {"ab+!ac", 2, "ab+!ac"},
      {"ab+!ac+bc", 2, "ab+!ac"},
      {"b+a!d+!cd+!ac", 3, "b+a!d+!cd+!ac"},
      {"!bc+!bd+ac+!ad+b!c!d", 3, "!bc+!bd+ac+!ad+b!c!d"},
      {"a!c+b!c+!a!bc+ad+b!d", 3, "a!c+b!c+!a!bc+ad+b!d"},
  };
  for (const Case& c : cases) {
    const std::vector<bdd> cover = cover_of(l.m, l.sum(c.function), c.type);
    const std::vector<bdd> expected = l.products(c.cover);
    EXPECT_TRUE(cover == expected) << c.function << " type " << c.type;
  }
}

TEST(BddCovers, ConstantsGiveOneOrNothing) {
  Letters l(4);
  for (int type = 0; type <= 3; ++type) {
    EXPECT_TRUE(cover_of(l.m, l.m.Bdd_one(), type) == std::vector<bdd>{l.m.Bdd_one()}) << type;
    const std::vector<bdd> zero_cover = cover_of(l.m, l.m.Bdd_zero(), type);
    // Type 1 answers zero with a list holding the constant zero, as Bdd_prime_implicants does
    // below; the other types answer with an empty list.
    if (type == 1)
      EXPECT_TRUE(zero_cover == std::vector<bdd>{l.m.Bdd_zero()});
    else
      EXPECT_TRUE(zero_cover.empty()) << type;
  }
  std::list<bdd> primes;
  l.m.Bdd_prime_implicants(l.m.Bdd_zero(), primes);
  EXPECT_TRUE(as_vector(primes) == std::vector<bdd>{l.m.Bdd_zero()});
}

// The third prime bc is the consensus of ab and !ac. It is not essential, because abc already lies
// in ab and !abc in !ac, whereas ab!c is covered by ab alone and !a!bc by !ac alone.
TEST(BddCovers, PrimesAndEssentialPrimesInPrimeOrder) {
  Letters l(3);
  const bdd f = l.sum("ab+!ac");
  std::list<bdd> primes;
  l.m.Bdd_prime_implicants(f, primes);
  EXPECT_TRUE(as_vector(primes) == l.products("ab+!ac+bc"));
  // Both lists start with a stale product to show that the call replaces their contents.
  std::list<bdd> essential{l.m.Bdd_one()};
  std::list<bdd> others{l.m.Bdd_one()};
  l.m.Bdd_essential_implicants(f, essential, others);
  EXPECT_TRUE(as_vector(essential) == l.products("ab+!ac"));
  EXPECT_TRUE(as_vector(others) == l.products("bc"));

  Tdd tree(&l.m, f);
  EXPECT_TRUE(tree.label == l.v[0]);
  std::list<bdd> from_tree;
  tree.Bdd_prime_implicants(from_tree);
  EXPECT_TRUE(as_vector(from_tree) == as_vector(primes));
}

// Large functions get their primes from the cofactor recursion instead of
// the ternary tree: the same set, in another order.
TEST(BddCovers, PrimesWithoutTheTreeAreThoseOfTheTree) {
  const int n = 5;
  Letters l(n);
  bddpp_manager& m = l.m;
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::uint32_t table = 0;
    for (unsigned k = 0; k < (1u << n); ++k)
      if (random() % 3 == 0) table |= 1u << k;
    const bdd f = l.from_table(table, n);
    if (m.Bdd_is_tautology(f)) continue;
    Tdd tree(&m, f);
    std::list<bdd> from_tree;
    tree.Bdd_prime_implicants(from_tree);
    const std::list<bdd> by_cofactors = bdd_internal::primes_by_cofactors(&m, f);
    // Equal sizes together with the membership of each prime make the two sets equal, as long as
    // neither list repeats a prime. The order is left open on purpose.
    ASSERT_EQ(by_cofactors.size(), from_tree.size()) << "round " << round;
    for (const bdd& prime : by_cofactors)
      ASSERT_NE(std::find(from_tree.begin(), from_tree.end(), prime), from_tree.end())
          << "round " << round;
  }
}

// The complement of a 40-input AND: its ternary tree has about 2^41 nodes,
// its covers 40 one-literal cubes.
TEST(BddCovers, TheComplementOfAWideAndGetsItsCoversQuickly) {
  const int n = 40;
  // Forty variables would run past the letter z, so the manager starts empty and gets the names x0
  // to x39 instead.
  Letters l(0);
  bddpp_manager& m = l.m;
  bdd all = m.Bdd_one();
  std::vector<bdd> negated;
  for (int i = 0; i < n; ++i) {
    const bdd x = m.New_var_last("x" + std::to_string(i));
    all = m.Bdd_and(all, x);
    negated.push_back(m.Bdd_not(x));
  }
  // By De Morgan's law this is !x0 + !x1 + ... + !x39, whose primes are exactly the 40 negated
  // literals.
  const bdd f = m.Bdd_not(all);
  // The paths take the then branch first, so the last variable comes first.
  EXPECT_TRUE(cover_of(m, f, 1) == std::vector<bdd>(negated.rbegin(), negated.rend()));
  // For these types the count and the membership are checked, not the order.
  for (int type : {2, 3}) {
    std::vector<bdd> cover = cover_of(m, f, type);
    ASSERT_EQ(cover.size(), negated.size()) << "type " << type;
    for (const bdd& literal : negated)
      EXPECT_NE(std::find(cover.begin(), cover.end(), literal), cover.end()) << "type " << type;
  }
  std::list<bdd> primes;
  m.Bdd_prime_implicants(f, primes);
  EXPECT_EQ(primes.size(), negated.size());
}

// Type 3 must return the same list as type 2 here, in the same order. The prime bc appears among
// the primes but not in the cover, being the consensus of ab and !ac.
TEST(BddCovers, TheFourVariableTableFallsBackOnThePrimeCover) {
  Letters l(4);
  const bdd f = l.sum("ab+!ac+d");
  EXPECT_TRUE(cover_of(l.m, f, 3) == cover_of(l.m, f, 2));
  // Essential primes come in the order the ternary tree finds them.
  EXPECT_TRUE(cover_of(l.m, f, 2) == l.products("ab+d+!ac"));
  std::list<bdd> primes;
  l.m.Bdd_prime_implicants(f, primes);
  EXPECT_TRUE(as_vector(primes) == l.products("ab+d+!ac+bc"));
}

TEST(BddCovers, TheFourVariableTableNeedsFourVariables) {
  // The call ends the process, so it runs in a child. Type 3 asks for the variables of index 2 and
  // 3, which a manager with two variables lacks, and the empty handles it gets then stop Bdd_and.
  const auto result = netfold_test::run_in_child([] {
    Letters l(2);
    std::list<bdd> cover;
    l.m.Bdd_sop(l.sum("a+b"), cover, 3);
  });
  EXPECT_EQ(result.exit_code, 1);
  const std::string expected =
      "calling bddpp_manager::Bdd_var_by_index() with index= 2 :out of range!\n"
      "calling bddpp_manager::Bdd_var_by_index() with index= 3 :out of range!\n"
      "ERROR: call bddpp_manager::Bdd_and() with null reference\nBdd_and(";
  // Only the beginning is compared; what follows "Bdd_and(" is left open.
  EXPECT_EQ(result.err.substr(0, expected.size()), expected);
}

// Truth-table checks of every cover type on random functions of 4 variables.
bool is_implicant(std::uint32_t cube, std::uint32_t f) { return (cube & ~f) == 0; }

// All types must give cubes that imply f and together cover it exactly. Beyond that, type 0
// promises pairwise disjoint products, type 1 that none can be left out, and type 2 that each is
// prime.
TEST(BddCovers, EveryCoverIsExactAndEachTypeKeepsItsPromise) {
  const int n = 4;
  Letters l(n);
  bddpp_manager& m = l.m;
  std::mt19937 random(29);
  for (int round = 0; round < 60; ++round) {
    const std::uint32_t table = random() & all_ones(n);
    const bdd f = l.from_table(table, n);
    ASSERT_EQ(truth_table(f, n), table);
    for (int type = 0; type <= 3; ++type) {
      const std::vector<bdd> cover = cover_of(m, f, type);
      std::uint32_t covered = 0;
      for (std::size_t i = 0; i < cover.size(); ++i) {
        const std::uint32_t cube = truth_table(cover[i], n);
        ASSERT_EQ(m.Bdd_is_cube(cover[i]), 1);
        ASSERT_TRUE(is_implicant(cube, table));
        if (type == 0) {
          for (std::size_t j = 0; j < i; ++j) ASSERT_EQ(cube & truth_table(cover[j], n), 0u);
        }
        if (type == 2 && table != all_ones(n)) {
          // A prime: no literal can be dropped.
          for (long index : m.set_of_index_depend_on(cover[i])) {
            // Quantifying a variable out of a product drops its literal: a!b without b is a. If
            // the wider product still implied f, the original would not be prime.
            const bdd wider = m.Bdd_exist(cover[i], m.Bdd_var_by_index(index));
            ASSERT_FALSE(is_implicant(truth_table(wider, n), table));
          }
        }
        covered |= cube;
      }
      // Zero is excluded because its type 1 cover is the constant zero itself: leaving that out
      // still gives table 0, which would look like a redundant product.
      if (type == 1 && table != 0) {
        // Irredundant: no cube can go.
        for (std::size_t i = 0; i < cover.size(); ++i) {
          std::uint32_t rest = 0;
          for (std::size_t j = 0; j < cover.size(); ++j)
            if (j != i) rest |= truth_table(cover[j], n);
          ASSERT_NE(rest, table);
        }
      }
      ASSERT_EQ(covered, table) << "type " << type;
    }
  }
}

TEST(BddCovers, TheIrredundantCoverIsExactPrimeAndIrredundant) {
  const int n = 5;
  Letters l(n);
  bddpp_manager& m = l.m;
  std::mt19937 random(31);
  // Random tables, then tables with few ones or few zeros, where products
  // overlap most.
  std::vector<std::uint32_t> tables{0u, all_ones(n)};
  for (int round = 0; round < 80; ++round) {
    tables.push_back(random() & all_ones(n));
    // Each bit of the AND of three draws is one with chance 1/8, about 4 ones in 32, and the OR on
    // the next line has about 4 zeros. No mask is needed, since five variables use all 32 bits.
    tables.push_back(random() & random() & random());
    tables.push_back(random() | random() | random());
  }
  for (std::uint32_t table : tables) {
    const bdd f = l.from_table(table, n);
    std::list<bdd> listed{m.Bdd_one()};  // replaced by the call
    m.Bdd_irredundant_cover(f, listed);
    const std::vector<bdd> cover = as_vector(listed);
    std::uint32_t covered = 0;
    for (std::size_t i = 0; i < cover.size(); ++i) {
      ASSERT_EQ(m.Bdd_is_cube(cover[i]), 1) << table;
      covered |= truth_table(cover[i], n);
      for (long index : m.set_of_index_depend_on(cover[i])) {
        const bdd wider = m.Bdd_exist(cover[i], m.Bdd_var_by_index(index));
        ASSERT_FALSE(is_implicant(truth_table(wider, n), table)) << table << ": a literal can go";
      }
      std::uint32_t rest = 0;
      for (std::size_t j = 0; j < cover.size(); ++j)
        if (j != i) rest |= truth_table(cover[j], n);
      ASSERT_NE(rest, table) << table << ": a product can go";
    }
    ASSERT_EQ(covered, table);
    // Unlike Bdd_sop of type 1, this cover of zero is empty and not a list holding zero.
    if (table == 0) {
      EXPECT_TRUE(cover.empty());
    }
    if (table == all_ones(n)) {
      EXPECT_EQ(cover, std::vector<bdd>{m.Bdd_one()});
    }
  }
}

TEST(BddCovers, OneImplicantDescendsTowardsTheSmallerSupport) {
  Letters l(4);
  bddpp_manager& m = l.m;
  struct Case {
    bdd f;
    bdd expected;
  };
  // For ab+c the cofactors of a are b+c and c; the second depends on fewer variables, so the
  // answer is !ac. In ab+!ac both have one variable and the then side wins, giving ab. In ab+ac
  // the else side is zero, which is not entered despite its empty support.
  const Case cases[] = {
      {l.sum("ab+c"), l.product("!ac")},
      {l.sum("ac+b"), l.product("!ab")},
      {l.sum("ab+ac"), l.product("ab")},
      {l.sum("ab+!ac"), l.product("ab")},
      {m.Bdd_zero(), m.Bdd_zero()},
      {m.Bdd_one(), m.Bdd_one()},
      {l.v[2], l.v[2]},
      {m.Bdd_not(l.v[1]), m.Bdd_not(l.v[1])},
      {l.sum("a+b"), l.v[0]},
      {l.sum("!a+b"), m.Bdd_not(l.v[0])},
      {l.sum("!ab+!a!c"), l.product("!ab")},
      {l.sum("abd+!a!c"), l.product("!a!c")},
  };
  for (const Case& c : cases) {
    const bdd implicant = m.Bdd_one_implicant(c.f);
    EXPECT_TRUE(implicant == c.expected) << m.Print_product_to_String("", "!", "", implicant);
    EXPECT_EQ(m.Bdd_imply(implicant, c.f), 1);
  }
}

TEST(BddCovers, ForeignHandlesEndTheProcess) {
  struct Case {
    const char* operation;
    // A plain function pointer suffices because the lambdas capture nothing.
    void (*call)(bddpp_manager&, const bdd&);
  };
  const Case cases[] = {
      {"Bdd_sop",
       [](bddpp_manager& m, const bdd& f) {
         std::list<bdd> cover;
         m.Bdd_sop(f, cover, 0);
       }},
      {"Bdd_one_implicant", [](bddpp_manager& m, const bdd& f) { m.Bdd_one_implicant(f); }},
  };
  for (const Case& c : cases) {
    const auto result = netfold_test::run_in_child([&] {
      bddpp_manager m;
      bddpp_manager other;
      const bdd foreign = other.New_var_last("x");
      std::ostringstream line;
      line << foreign;
      // The error text contains addresses known only inside the child, so the child prints the
      // handle to its standard output and the parent builds the expected message from that. It is
      // flushed before the call that ends the process.
      std::cout << line.str() << std::flush;
      c.call(m, foreign);
    });
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, std::string("ERROR in bddpp_manager::") + c.operation + "():\n   bdd : " +
                              result.out +
                              ", is not allocated or associated with a bad BDD manager...\n");
  }
}

// A null manager is reported on stderr without ending the process. The tree that results can still
// be asked for primes and adds none to the list.
TEST(BddCovers, TreeWithoutManagerIsAnEmptyLeaf) {
  testing::internal::CaptureStderr();
  Tdd tree(nullptr, bdd());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "in Tdd::Tdd() : error: bdd manager not yet created !\n");
  EXPECT_TRUE(tree.label == bdd());
  EXPECT_EQ(tree.then_tree, nullptr);
  std::list<bdd> primes;
  tree.Bdd_prime_implicants(primes);
  EXPECT_TRUE(primes.empty());
}

}  // namespace
