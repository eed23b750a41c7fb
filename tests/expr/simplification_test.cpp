/*
 * Checks how a forest of named Boolean equations shrinks once a condition is assumed. Fixed cases
 * define equations over the variables of one manager, call reduce_expressions or global_tautology,
 * and then read the equation table, the `defined` set and the `users` sets, which must stay
 * consistent with one another. A randomized test runs the same reduction on a copy through a
 * simple multi-pass propagation and compares the two forests. Variables must be declared before an
 * equation names them, and copies share the manager so that their BDD handles can be compared
 * directly.
 */
#include "expr/Bddexpression.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

struct simplified_forest : public ::testing::Test {
  void declare(const std::vector<std::string>& names) {
    for (const std::string& name : names) wood.New_var_last(name);
  }
  bdd v(const std::string& name) { return wood.manager->Bdd_var_by_name(name); }
  Bddexpression* define(const std::string& name, const bdd& f) {
    // The pointer is not kept by the fixture: the constructor enters the equation in the forest's
    // table, where equation() finds it by variable index.
    return new Bddexpression(name, &wood, v(name), f, 0, 0);
  }
  long at(const std::string& name) { return wood.manager->Index_var_by_name(name); }
  Bddexpression* equation(const std::string& name) { return wood.Exp_table()[at(name)]; }
  bddpp_manager* m() { return wood.manager; }

  Bddexpressionwood wood;
};

// With s false, x = a and s becomes 0, so y = x or b becomes b. Whether x then disappears depends
// on the keep list, which holds user types: x has type 1, so {1} retains it and {} does not.
TEST_F(simplified_forest, AConstantEquationIsSubstitutedIntoItsUsersAndRemoved) {
  declare({"s", "a", "b", "x", "y"});
  Bddexpression* x = define("x", m()->Bdd_and(v("a"), v("s")));
  x->setUserType(1);
  define("y", m()->Bdd_or(v("x"), v("b")));
  struct case_ {
    std::list<int> keep;
    bool x_kept;
  };
  for (const case_& c : {case_{{}, false}, case_{{1}, true}}) {
    // The flag is set only around the copy. Copy and original then use one manager, so indexes
    // from at() and functions built through m() are valid for both, and `wood` stays unreduced for
    // the second case.
    wood.manager_shared = 1;
    Bddexpressionwood copy(&wood);
    wood.manager_shared = 0;
    std::list<int> keep = c.keep;
    copy.reduce_expressions(m()->Bdd_not(v("s")), keep);
    Bddexpression* y = copy.Exp_table()[at("y")];
    EXPECT_EQ(y->BddExp, v("b"));
    EXPECT_EQ(y->dependances, (std::set<long>{at("b")}));
    EXPECT_EQ(copy.defined.count(at("x")), c.x_kept ? 1u : 0u);
    // Even a kept x loses its users, because its value 0 has been written into y and y no longer
    // reads it.
    EXPECT_TRUE(copy.users[at("x")].empty());
    EXPECT_EQ(copy.users[at("b")], (std::set<long>{at("y")}));
    if (c.x_kept) {
      EXPECT_EQ(copy.Exp_table()[at("x")]->BddExp, m()->Bdd_zero());
    } else {
      EXPECT_EQ(copy.Exp_table()[at("x")], nullptr);
    }
  }
}

// Assuming s makes x = 1, which makes y = 1, which makes z = 1. x and y are removed once their
// value has been passed on; z is constant too, but nothing uses it, so it remains as a result of
// the forest.
TEST_F(simplified_forest, AChainSettledByTheConditionLeavesOnlyItsUnusedEnd) {
  declare({"s", "x", "y", "z"});
  define("x", v("s"));
  define("y", v("x"));
  define("z", v("y"));
  wood.reduce_expressions(v("s"));
  EXPECT_EQ(wood.defined, (std::set<long>{at("z")}));
  EXPECT_EQ(equation("z")->BddExp, m()->Bdd_one());
  EXPECT_EQ(wood.global_tautology(), 1);
}

TEST_F(simplified_forest, GlobalTautologyTellsWhetherAnInputStillMatters) {
  declare({"a", "c", "d", "x"});
  EXPECT_EQ(wood.global_tautology(), 1);  // no equation at all
  define("c", m()->Bdd_one());
  define("d", m()->Bdd_zero());
  EXPECT_EQ(wood.global_tautology(), 1);
  // c is the constant 1, so x = a and c simplifies to a. The input a still matters and the answer
  // turns to 0.
  define("x", m()->Bdd_and(v("a"), v("c")));
  EXPECT_EQ(wood.global_tautology(), 0);
  // global_tautology is not a pure query: it has propagated c into x, so the stored function is
  // now a alone.
  EXPECT_EQ(equation("x")->BddExp, v("a"));
}

TEST_F(simplified_forest, AConditionThatIsNoCubeRestrictsLikeBddReduce) {
  declare({"s", "t", "a", "x", "y"});
  bdd xf = m()->Bdd_or(m()->Bdd_and(v("s"), v("a")), v("t"));
  bdd yf = m()->Bdd_xor(v("s"), v("a"));
  define("x", xf);
  define("y", yf);
  // s or t is a disjunction, so it cannot be applied by fixing variables one at a time. Neither x
  // nor y is constant where it holds, and neither uses the other, so no substitution follows and
  // the results can be compared with a plain Bdd_reduce of the original functions.
  bdd condition = m()->Bdd_or(v("s"), v("t"));
  wood.reduce_expressions(condition);
  EXPECT_EQ(equation("x")->BddExp, m()->Bdd_reduce(xf, condition));
  EXPECT_EQ(equation("y")->BddExp, m()->Bdd_reduce(yf, condition));
}

// constants_propagation written as its passes over `defined`, the oracle
// for the worklist that replaces them.
void propagate_by_passes(Bddexpressionwood& w, std::list<int>& keep) {
  bddpp_manager* m = w.manager;
  // Indexes are collected here and erased after the passes, since erasing the current element of
  // `defined` would invalidate the iterator of the range loop.
  std::set<long> removed;
  bool changed = true;
  // Another pass is needed whenever a substitution happened, because it may have made constant an
  // equation with a lower index that this pass had already gone by.
  while (changed) {
    changed = false;
    for (long i : w.defined) {
      Bddexpression* e = w.Exp_table()[i];
      // A null entry is an equation deleted earlier but still listed in `defined`. An equation
      // without users is left alone even if constant, which is why the end of a chain survives.
      if (e == nullptr || w.users[i].empty() || e->Abstraction != 0) continue;
      bdd literal;
      // The literal states the known value of variable i: the variable itself for constant 1, its
      // negation for constant 0. Reducing a user by it substitutes that value, so with x = 0 the
      // user x or b, reduced by not x, gives b.
      if (m->Bdd_is_tautology(e->BddExp, 1)) literal = m->Bdd_var_by_index(i);
      else if (m->Bdd_is_tautology(e->BddExp, 0)) literal = m->Bdd_not(m->Bdd_var_by_index(i));
      else continue;
      for (long u : w.users[i]) {
        Bddexpression* user = w.Exp_table()[u];
        if (user == nullptr || user->Abstraction != 0) continue;
        user->BddExp = m->Bdd_reduce(user->BddExp, literal);
        // The stored dependences must follow the new function, which has lost variable i and
        // perhaps others as well.
        user->internal_build_dependances();
      }
      changed = true;
      if (std::find(keep.begin(), keep.end(), e->UserType) == keep.end()) {
        delete e;
        w.Exp_table()[i] = nullptr;
        removed.insert(i);
      }
      // Besides recording that nobody reads i any more, this ends the loop: a kept constant that
      // still had users would set `changed` in every pass.
      w.users[i].clear();
    }
  }
  for (long i : removed) w.defined.erase(i);
  // The passes empty only the user set of the substituted variable. When x = 0 turns x and b into
  // 0, the user sets must also forget that b was read there, so they are rebuilt for the whole
  // forest.
  w.internal_global_build_dependances();
}

TEST(ConstantsPropagation, AgreesWithPassesOverTheForestOnRandomForests) {
  // The fixed seed makes a failing trial number reproducible. Each trial has 3 to 14 variables.
  std::mt19937 random(11);
  for (int trial = 0; trial < 200; ++trial) {
    Bddexpressionwood wood;
    const int count = 3 + random() % 12;
    for (int i = 0; i < count; ++i) wood.New_var_last("v" + std::to_string(i));
    bddpp_manager* m = wood.manager;
    // Equations over lower and higher indices alike (no loop: each equation
    // only uses variables of a random rank below its own).
    std::vector<int> rank(count);
    for (int i = 0; i < count; ++i) rank[i] = i;
    std::shuffle(rank.begin(), rank.end(), random);
    for (int i = 0; i < count; ++i) {
      // About a quarter of the variables get no equation and act as free inputs.
      if (random() % 4 == 0) continue;
      bdd f = random() % 3 == 0 ? (random() % 2 ? m->Bdd_one() : m->Bdd_zero()) : m->Bdd_zero();
      for (int d = 0; d < count; ++d) {
        if (rank[d] >= rank[i] || random() % 3 != 0) continue;
        bdd x = m->Bdd_var_by_index(d);
        // One step turns f into f or x, into x, since (f or x) and x is x, or into f and not x.
        // Starting from a constant, an equation that picks few variables often stays constant,
        // which gives the propagation work to do.
        f = random() % 2 ? m->Bdd_or(f, x) : m->Bdd_and(m->Bdd_or(f, x), random() % 2 ? x : m->Bdd_not(x));
      }
      auto* e = new Bddexpression("v" + std::to_string(i), &wood, m->Bdd_var_by_index(i), f, 0, 0);
      e->setUserType(random() % 2);
    }
    std::list<int> keep;
    if (trial % 2) keep.push_back(1);
    // A cube over some variables, as the state of a run.
    std::vector<int> literals(count, 2);
    for (int i = 0; i < count; ++i)
      if (random() % 3 == 0) literals[i] = random() % 2;
    bdd condition = m->Literals_to_bdd(literals.data());

    wood.manager_shared = 1;
    // The copy must be taken before reduce_expressions changes `wood`, so that both methods start
    // from the same equations.
    Bddexpressionwood oracle(&wood);
    wood.manager_shared = 0;
    for (long i : oracle.defined) {
      Bddexpression* e = oracle.Exp_table()[i];
      // The old support is copied before the reduction, then compared with the new one so that
      // `users` follows: if i no longer reads d, i leaves users[d].
      std::set<long> before(e->set_of_index_used_variables());
      e->BddExp = m->Bdd_reduce(e->BddExp, condition);
      e->build_normal_dependances();
      std::set<long> after(e->set_of_index_used_variables());
      for (long d : before)
        if (after.count(d) == 0) oracle.users[d].erase(i);
      for (long d : after)
        if (before.count(d) == 0) oracle.users[d].insert(i);
    }
    propagate_by_passes(oracle, keep);

    wood.reduce_expressions(condition, keep);
    EXPECT_EQ(wood.defined, oracle.defined) << "trial " << trial;
    for (long i = 0; i < count; ++i) {
      ASSERT_EQ(wood.Exp_table()[i] == nullptr, oracle.Exp_table()[i] == nullptr) << "trial " << trial;
      if (wood.Exp_table()[i] != nullptr) {
        EXPECT_EQ(wood.Exp_table()[i]->BddExp, oracle.Exp_table()[i]->BddExp) << "trial " << trial;
        EXPECT_EQ(wood.Exp_table()[i]->dependances, oracle.Exp_table()[i]->dependances);
      }
      // This covers variables without an equation too, so a stale user left on a free input or on
      // a removed equation is caught.
      EXPECT_EQ(wood.users[i], oracle.users[i]) << "trial " << trial << " var " << i;
    }
    // Without a keep list a second propagation has nothing left to
    // substitute, so the forest can be asked directly.
    if (keep.empty()) {
      // Read first, because global_tautology propagates constants itself and could alter the
      // forest being counted.
      const int constant = wood.all_constant();
      EXPECT_EQ(wood.global_tautology(), constant) << "trial " << trial;
      EXPECT_EQ(wood.defined, oracle.defined) << "trial " << trial;
    }
  }
}

}  // namespace
