/*
 * Checks the early and late dates that compute_dates assigns, along with the sorts and the loop
 * detection that follow from them. Early dates grow from inputs towards users and are stored in
 * the equations; late dates grow from unused signals back towards inputs and are stored in the
 * forest by variable index. Small forests have handwritten dates, random ones are compared with a
 * recursive propagation run on a copy, and two long chains cover depth in both index orders.
 * Equations must be in place before the first compute_dates, because a later call returns the
 * stored level.
 */
#include "expr/Bddexpression.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct dated_forest : public ::testing::Test {
  void declare(const std::vector<std::string>& names) {
    for (const std::string& name : names) wood.New_var_last(name);
  }
  bdd v(const std::string& name) { return wood.manager->Bdd_var_by_name(name); }
  void define(const std::string& name, const bdd& f) { new Bddexpression(name, &wood, v(name), f, 0, 0); }
  bddpp_manager* m() { return wood.manager; }
  // Valid for defined names alone: an input has a null entry in Exp_table, which is dereferenced
  // here without a check.
  long early(const std::string& name) {
    return wood.Exp_table()[m()->Index_var_by_name(name)]->EarlyDate;
  }
  // Works for inputs as well, since late dates are kept per variable and not per equation.
  long late(const std::string& name) { return wood.late_dates[m()->Index_var_by_name(name)]; }

  Bddexpressionwood wood;
};

TEST_F(dated_forest, DatesAreLongestPathsFromInputsAndToUnusedSignals) {
  // a index 2, b 3, x 4, y 5.
  declare({"s0", "s1", "a", "b", "x", "y"});
  define("x", m()->Bdd_and(v("a"), v("b")));
  define("y", m()->Bdd_not(v("x")));
  // The level is the largest date plus one: y has early date 2, which gives 3.
  EXPECT_EQ(wood.compute_dates(), 3);
  EXPECT_EQ(early("x"), 1);
  EXPECT_EQ(early("y"), 2);
  EXPECT_EQ(late("y"), 0);
  EXPECT_EQ(late("x"), 1);
  EXPECT_EQ(late("a"), 2);
  EXPECT_EQ(late("b"), 2);
  // s0 and s1 take indices 0 and 1 without equations, so the sorts must return variable indices (4
  // and 5), not positions among the equations, and must leave inputs out.
  EXPECT_EQ(wood.earliest_sort(), (std::list<long>{4, 5}));
  EXPECT_EQ(wood.latest_sort(), (std::list<long>{4, 5}));
  EXPECT_TRUE(wood.loop_detection().empty());

  // A second call returns the stored level without recomputing.
  wood.Exp_table()[4]->EarlyDate = 7;
  EXPECT_EQ(wood.compute_dates(), 3);
  EXPECT_EQ(early("x"), 7);
}

TEST_F(dated_forest, AnUnusedConstantEquationKeepsDateZero) {
  declare({"a", "c", "x"});
  define("c", m()->Bdd_one());
  define("x", m()->Bdd_not(v("a")));
  // x has early date 1, so the level is 2; c has neither dependencies nor users and adds nothing
  // beyond level 1.
  EXPECT_EQ(wood.compute_dates(), 2);
  EXPECT_EQ(early("c"), 0);
  EXPECT_EQ(late("c"), 0);
  EXPECT_EQ(wood.earliest_sort(), (std::list<long>{1, 2}));

  Bddexpressionwood only_constant;
  only_constant.New_var_last("c");
  new Bddexpression("c", &only_constant, only_constant.manager->Bdd_var_by_index(0),
                    only_constant.manager->Bdd_zero(), 0, 0);
  EXPECT_EQ(only_constant.compute_dates(), 1);
}

TEST_F(dated_forest, ACombinationalLoopIsReported) {
  declare({"x", "y"});
  define("x", m()->Bdd_not(v("y")));
  define("y", m()->Bdd_not(v("x")));
  // Dates on a loop would grow forever, so a level above twice the number of variables serves as
  // the sign of a loop. With two variables that means more than 4.
  EXPECT_GT(wood.compute_dates(), 2 * 2);
  EXPECT_EQ(wood.loop_detection(), (std::list<long>{0, 1}));
}

TEST_F(dated_forest, AForestWithoutVariablesHasNoDates) {
  EXPECT_EQ(wood.compute_dates(), 0);
  EXPECT_TRUE(wood.earliest_sort().empty());
  EXPECT_TRUE(wood.latest_sort().empty());
  EXPECT_TRUE(wood.loop_detection().empty());
}

// The propagations written as plain recursion, in the order the dates are
// defined by; the oracle for small forests, loops included.
struct recursive_dates {
  Bddexpressionwood& w;
  long count() const { return w.Nb_bdd_vars(); }
  // Raises the date of an equation and passes date + 1 on to its users. A date that is not larger
  // stops the walk, which leaves the longest path in place; on a loop the walk ends once nb_level
  // passes twice the variable count.
  void early(long index, long date) {
    Bddexpression* e = w.Exp_table()[index];
    if (e == nullptr || e->EarlyDate >= date) return;
    e->EarlyDate = date;
    w.nb_level = std::max<long>(w.nb_level, date + 1);
    if (w.nb_level > 2 * count()) return;
    for (long u : w.users[index])
      if (u < count()) early(u, date + 1);
  }
  // Mirrors early in the other direction, but writes the date before testing for an equation,
  // because inputs have late dates too. A stored 0 counts as not yet set and never stops the walk.
  void late(long index, long date) {
    if (w.late_dates[index] != 0 && w.late_dates[index] >= date) return;
    w.late_dates[index] = date;
    w.nb_level = std::max<long>(w.nb_level, date + 1);
    Bddexpression* e = w.Exp_table()[index];
    if (e == nullptr || w.nb_level > 2 * count()) return;
    std::set<long> dependances(e->dependances);
    for (long d : dependances)
      if (d < count()) late(d, date + 1);
  }
  // Both propagations share nb_level and alternate index by index, so on a loop the order decides
  // where the cut falls and which dates remain. For v1 = v0 and v2 = v1, index 0 gives early dates
  // 1 and 2; index 1 sets the late date of v0 to 1; index 2 sets v1 to 1 and then raises v0 to 2.
  void compute() {
    for (long i = 0; i < count(); ++i) w.late_dates[i] = 0;
    for (long i = 0; i < count(); ++i) {
      Bddexpression* e = w.Exp_table()[i];
      if (!w.users[i].empty()) {
        for (long u : w.users[i])
          if (u < count()) early(u, e == nullptr ? 1 : e->EarlyDate + 1);
      } else if (e != nullptr) {
        // An equation without users is not reached as the source of a propagation, so its own date
        // has to enter the level here; a lone constant gives 0 + 1 = 1.
        w.nb_level = std::max<long>(w.nb_level, e->EarlyDate + 1);
      }
      if (e == nullptr) continue;
      std::set<long> dependances(e->dependances);
      for (long d : dependances)
        if (d < count()) late(d, w.late_dates[i] + 1);
    }
  }
};

TEST(Dates, AgreeWithThePlainPropagationOnRandomForestsWithAndWithoutLoops) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 300; ++trial) {
    Bddexpressionwood wood;
    const int count = 2 + random() % 10;
    for (int i = 0; i < count; ++i) wood.New_var_last("v" + std::to_string(i));
    bddpp_manager* m = wood.manager;
    const bool allow_loops = trial % 3 == 0;
    for (int i = 0; i < count; ++i) {
      if (random() % 3 == 0) continue;  // an input
      bdd f = m->Bdd_zero();
      for (int d = 0; d < count; ++d) {
        // Without loops an equation reads lower indices only, which makes a cycle impossible. With
        // loops any other variable may be read, and the variable itself in one draw out of four.
        bool candidate = allow_loops ? d != i || random() % 4 == 0 : d < i;
        if (candidate && random() % 3 == 0) f = m->Bdd_xor(f, m->Bdd_var_by_index(d));
      }
      new Bddexpression("v" + std::to_string(i), &wood, m->Bdd_var_by_index(i), f, 0, 0);
    }
    // The flag is raised while copying so that both forests use one manager. The copy is taken
    // before compute_dates, so the oracle starts from untouched dates, and it keeps the flag so
    // that its destruction leaves the manager to wood.
    wood.manager_shared = 1;
    Bddexpressionwood oracle(&wood);
    wood.manager_shared = 0;
    oracle.manager_shared = 1;
    recursive_dates{oracle}.compute();

    EXPECT_EQ(wood.compute_dates(), oracle.Nb_level()) << "trial " << trial;
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(wood.late_dates[i], oracle.late_dates[i]) << "trial " << trial << " var " << i;
      // Inputs have no equation and therefore no early date to compare.
      if (wood.Exp_table()[i] != nullptr) {
        EXPECT_EQ(wood.Exp_table()[i]->EarlyDate, oracle.Exp_table()[i]->EarlyDate)
            << "trial " << trial << " var " << i;
      }
    }
    EXPECT_EQ(wood.loop_detection(), oracle.loop_detection()) << "trial " << trial;
    EXPECT_EQ(wood.earliest_sort(), oracle.earliest_sort()) << "trial " << trial;
    EXPECT_EQ(wood.latest_sort(), oracle.latest_sort()) << "trial " << trial;
  }
}

// 200,000 buffers in a row, once along increasing indices and once along
// decreasing ones: each direction makes one of the two propagations walk
// the rest of the chain from every variable when done naively.
TEST(Dates, ALongChainOfBuffersInEitherIndexOrder) {
  const long length = 200000;
  for (bool increasing : {true, false}) {
    Bddexpressionwood wood;
    for (long i = 0; i <= length; ++i) wood.New_var_last("v" + std::to_string(i));
    bddpp_manager* m = wood.manager;
    // Position p of the chain (0 the input) sits at index p or length - p.
    auto index = [&](long p) { return increasing ? p : length - p; };
    for (long p = 1; p <= length; ++p)
      new Bddexpression("", &wood, m->Bdd_var_by_index(index(p)), m->Bdd_var_by_index(index(p - 1)), 0, 0);

    // The last of the 200000 buffers has early date 200000, and the level is one more.
    EXPECT_EQ(wood.compute_dates(), length + 1);
    EXPECT_EQ(wood.Exp_table()[index(length)]->EarlyDate, length);
    EXPECT_EQ(wood.Exp_table()[index(1)]->EarlyDate, 1);
    EXPECT_EQ(wood.late_dates[index(0)], length);
    EXPECT_EQ(wood.late_dates[index(length)], 0);
    EXPECT_TRUE(wood.loop_detection().empty());
    std::list<long> order = wood.earliest_sort();
    ASSERT_EQ(order.size(), static_cast<std::size_t>(length));
    EXPECT_EQ(order.front(), index(1));
    EXPECT_EQ(order.back(), index(length));
    // A chain admits a single order, so both sorts must agree whichever way the indices run.
    EXPECT_EQ(wood.latest_sort(), order);
  }
}

}  // namespace
