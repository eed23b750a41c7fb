/*
 * Checks how a forest of equations keeps its tables: growth, registration, replacement, numbering
 * and copying. Creating an equation with a forest registers it through learn_expression, which
 * updates the set of defined variables, the equation table and the users of the variables it
 * reads; the tests look at these together because they must stay consistent. Refusals are observed
 * through the text on stderr, and the fatal exit through a child process. Copies are tested both
 * with a shared manager and with a manager of their own.
 */
#include "expr/Bddexpression.h"
#include "expr/forest_exit.h"
#include "support/run_process.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using netfold_test::run_in_child;

// A forest over the variables v0 ... v(n-1).
struct forest : public ::testing::Test {
  // Names start at v0 on each call, so a second call adds just the names beyond those already
  // declared: declare(2) followed by declare(3) adds v2.
  void declare(int count) {
    for (int i = 0; i < count; ++i) wood.New_var_last("v" + std::to_string(i));
  }
  bdd v(int i) { return wood.manager->Bdd_var_by_index(i); }
  // Returns the equation already registered in wood, so tests can compare the pointer with the
  // table entry.
  Bddexpression* define(int i, const bdd& f) {
    return new Bddexpression("v" + std::to_string(i), &wood, v(i), f, 0, 0);
  }
  bddpp_manager* m() { return wood.manager; }

  Bddexpressionwood wood;
};

TEST_F(forest, TablesGrowByDoublingAsVariablesAreAdded) {
  EXPECT_EQ(wood.table_capacity, 1);
  EXPECT_EQ(wood.Nb_bdd_vars(), 0);
  std::vector<int> capacities;
  for (int i = 0; i < 5; ++i) {
    wood.New_var_last("v" + std::to_string(i));
    capacities.push_back(wood.table_capacity);
  }
  // The third variable doubles the capacity from 2 to 4, the fourth still fits, and the fifth
  // doubles it to 8.
  EXPECT_EQ(capacities, (std::vector<int>{1, 2, 4, 4, 8}));
  EXPECT_EQ(wood.Nb_bdd_vars(), 5);

  auto* manager = new bddpp_manager();
  for (int i = 0; i < 5; ++i) manager->New_var_last("w" + std::to_string(i));
  // A forest built on a manager with variables sizes its tables at once: 1, 2, 4, 8 is the first
  // doubling that holds 5.
  Bddexpressionwood on_existing_variables(manager);
  EXPECT_EQ(on_existing_variables.table_capacity, 8);
  EXPECT_EQ(on_existing_variables.Nb_bdd_vars(), 5);
}

TEST_F(forest, GrowthKeepsEquationsUsersAndLateDates) {
  declare(2);
  Bddexpression* e = define(1, m()->Bdd_not(v(0)));
  wood.late_dates[0] = 4;
  declare(3);  // v0, v1 exist already; v2 is new
  wood.New_var_last("extra");
  // v0, v1, v2 and extra make four variables, so the tables went from 2 to 4 after the equation
  // and the late date were written; the old contents must have been carried across.
  EXPECT_EQ(wood.table_capacity, 4);
  EXPECT_EQ(wood.Exp_table()[1], e);
  EXPECT_EQ(wood.users[0], (std::set<long>{1}));
  EXPECT_EQ(wood.late_dates[0], 4);
  EXPECT_EQ(e->dependances, (std::set<long>{0}));
}

// A result of 0 means refusal. 268435456 is 2^28, so needing one entry more calls for 2^29 =
// 536870912, which is granted when growing an existing table but not when constructing one.
TEST(ForestCapacity, StopsAtTwoToThe29) {
  struct case_ {
    long capacity, needed;
    bool growth;
    long expected;
  };
  const std::vector<case_> cases{
      {1, 5, false, 8},
      {1, 268435456, false, 268435456},
      {1, 268435457, false, 0},         // construction refuses a table of 2^29
      {268435456, 268435457, true, 536870912},  // growth reaches 2^29
      {536870912, 536870913, true, 0},  // but never doubles beyond
  };
  for (const case_& c : cases)
    EXPECT_EQ(doubled_table_capacity(c.capacity, c.needed, c.growth), c.expected)
        << c.capacity << " -> " << c.needed;
}

TEST(ForestCapacity, AForestThatCannotGrowEndsTheProcess) {
  // The call ends its process, so it runs in a child, where the exit code and stderr can be
  // examined without stopping the test program.
  netfold_test::ProcessResult result =
      run_in_child([] { forest_fatal_exit("in Bddexpressionwood: Nb bdd vars reached!"); });
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "in Bddexpressionwood: Nb bdd vars reached!\nprogram aborted ...\n");
}

TEST_F(forest, RegistrationRefusesEquationsWithoutAUsableLeftMember) {
  declare(2);
  Bddexpressionwood other;
  for (int i = 0; i < 4; ++i) other.New_var_last("w" + std::to_string(i));
  // Index 3 exists in other, which has four variables, but not in wood, which has two. The
  // equation is thus well formed and is refused by wood because of its index alone.
  Bddexpression* foreign =
      new Bddexpression("w3", &other, other.manager->Bdd_var_by_index(3), other.manager->Bdd_one(), 0, 0);

  const std::string header = "INTERNAL ERROR in Bddexpressionwood::learn_expression():\n";
  struct case_ {
    const char* what;
    std::function<Bddexpression*()> make;
    std::string message;
  };
  const std::vector<case_> cases{
      {"no equation", [] { return nullptr; }, header + "no expression !!!\n\n"},
      {"left member 1", [&] { return new Bddexpression("c", &wood, m()->Bdd_one(), v(0), 0, 0); },
       header + "no left member in expression\n\n"},
      {"left member 0", [&] { return new Bddexpression("c", &wood, m()->Bdd_zero(), v(0), 0, 0); },
       header + "no left member in expression\n\n"},
      {"variable beyond the manager", [&] { return foreign; },
       header + "bdd variable doesn't exist in Bdd manager\n\n"},
  };
  for (const case_& c : cases) {
    // Capture has to start before make, since the two constant left members are refused during
    // construction. The null and the foreign equation are handed to learn_expression explicitly.
    testing::internal::CaptureStderr();
    Bddexpression* e = c.make();
    if (e == foreign) wood.learn_expression(e);
    if (e == nullptr) wood.learn_expression(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.what;
    EXPECT_TRUE(wood.defined.empty()) << c.what;
    // Refused equations were not entered in the table, so the test deletes them itself; foreign is
    // registered in other and must be left alone.
    if (e != foreign) delete e;
  }
}

TEST_F(forest, RegisteringTheSameEquationTwiceChangesNothing) {
  declare(3);
  Bddexpression* e = define(2, m()->Bdd_and(v(0), v(1)));
  // The constructor has already registered e, so this is the second registration.
  wood.learn_expression(e);
  EXPECT_EQ(wood.defined, (std::set<long>{2}));
  EXPECT_EQ(wood.users[0], (std::set<long>{2}));
  EXPECT_EQ(wood.exp_number(), 1);
}

TEST_F(forest, ASecondEquationForAVariableReplacesTheFirst) {
  declare(4);
  define(3, m()->Bdd_and(v(0), v(1)));
  Bddexpression* replacement = define(3, v(2));
  EXPECT_EQ(wood.defined, (std::set<long>{3}));
  EXPECT_EQ(wood.Exp_table()[3], replacement);
  // Replacing the equation must also withdraw v3 from the users of v0 and v1; stale entries would
  // make propagation follow dependencies that are gone.
  EXPECT_TRUE(wood.users[0].empty());
  EXPECT_TRUE(wood.users[1].empty());
  EXPECT_EQ(wood.users[2], (std::set<long>{3}));
}

TEST_F(forest, RegistrationRaisesNbLevelToTheDatesItSees) {
  declare(3);
  new Bddexpression("v1", &wood, v(1), v(0), 2, 0);
  // Registration takes over the date itself, 2, and not the date plus one that compute_dates works
  // with.
  EXPECT_EQ(wood.Nb_level(), 2);
  // The late date is written after registration, which does not see it.
  new Bddexpression("v2", &wood, v(2), v(0), 0, 5);
  EXPECT_EQ(wood.late_dates[2], 5);
  EXPECT_EQ(wood.Nb_level(), 2);
}

TEST_F(forest, ExpCountsEquationsByIncreasingIndex) {
  declare(8);
  Bddexpression* at3 = define(3, v(0));
  Bddexpression* at7 = define(7, v(1));
  EXPECT_EQ(wood.exp_number(), 2);
  // The argument counts defined equations and is not a variable index: 0 finds v3 and 1 finds v7.
  // With two equations, 2 is the first number out of range.
  EXPECT_EQ(wood.exp(0), at3);
  EXPECT_EQ(wood.exp(1), at7);
  struct case_ {
    int n;
    std::string message;
  };
  const std::vector<case_> cases{
      {2, "ERROR in Bddexpressionwood::exp(): 2 bad number ...\npossible: {3,7}\n"},
      {-1, "ERROR in Bddexpressionwood::exp(): -1 bad number ...\npossible: {3,7}\n"},
  };
  for (const case_& c : cases) {
    testing::internal::CaptureStderr();
    // A bad number is reported with the list of defined indices and answered with null, without
    // ending the process.
    EXPECT_EQ(wood.exp(c.n), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
  }
}

TEST(Equation, WithoutForestItIsDetachedAndCannotTakeALateDate) {
  // The early date lives in the equation and survives without a forest; the late date lives in the
  // forest's table, so setLateDate has nowhere to write and reports an error.
  Bddexpression detached("x", nullptr, bdd(), bdd(), 3, 4);
  EXPECT_EQ(detached.Abstraction, 1);
  EXPECT_EQ(detached.BddVar, bdd());
  EXPECT_EQ(detached.EarlyDate, 3);
  testing::internal::CaptureStderr();
  detached.setLateDate(1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "internal error in Bddexpression::setLateDate(): no wood found!\n");
}

TEST_F(forest, UsedVariablesAreTheSupportAndTheLeftMember) {
  declare(4);
  Bddexpression* e = define(3, m()->Bdd_or(v(0), v(2)));
  // The left member is absent from dependances, since listing it there would mean that the
  // equation reads itself; set_of_index_used_variables adds index 3 on top of the support.
  EXPECT_EQ(e->dependances, (std::set<long>{0, 2}));
  EXPECT_EQ(e->set_of_index_used_variables(), (std::set<long>{0, 2, 3}));
  e->setLateDate(6);
  EXPECT_EQ(wood.late_dates[3], 6);
}

TEST_F(forest, ACopyWithASharedManagerLeavesTheSourceIntactWhenDestroyed) {
  declare(3);
  define(2, m()->Bdd_and(v(0), v(1)));
  wood.late_dates[0] = 2;
  // The flag decides what the copy constructor does: set, the copy uses the same manager; clear,
  // it builds its own. The copy inherits it, so destroying the copy at the end of the block leaves
  // the manager in place.
  wood.manager_shared = 1;
  {
    Bddexpressionwood copy(&wood);
    EXPECT_EQ(copy.manager, wood.manager);
    EXPECT_EQ(copy.manager_shared, 1);
    EXPECT_EQ(copy.defined, wood.defined);
    EXPECT_NE(copy.Exp_table()[2], wood.Exp_table()[2]);
    // Comparing the bdds directly is meaningful because both forests share one manager.
    EXPECT_EQ(copy.Exp_table()[2]->BddExp, wood.Exp_table()[2]->BddExp);
    EXPECT_EQ(copy.Exp_table()[2]->wood, &copy);
    EXPECT_EQ(copy.users[1], (std::set<long>{2}));
    EXPECT_EQ(copy.late_dates[0], 2);
    // Simplifying the copy leaves the source alone.
    copy.reduce_expressions(m()->Bdd_not(v(0)));
    EXPECT_EQ(copy.Exp_table()[2]->BddExp, m()->Bdd_zero());
  }
  wood.manager_shared = 0;
  EXPECT_EQ(wood.Exp_table()[2]->BddExp, m()->Bdd_and(v(0), v(1)));
  EXPECT_EQ(wood.manager->nb_vars, 3);
}

TEST_F(forest, ACopyWithItsOwnManagerCarriesTheEquationsOver) {
  declare(3);
  Bddexpression* e = define(2, m()->Bdd_or(v(0), m()->Bdd_not(v(1))));
  // Type and date are set after construction, so they reach the copy only if the copy carries them
  // over explicitly.
  e->setUserType(1);
  e->EarlyDate = 1;
  Bddexpressionwood copy(&wood);
  ASSERT_NE(copy.manager, wood.manager);
  EXPECT_EQ(copy.manager_shared, 0);
  EXPECT_EQ(copy.manager->Name_var_by_index(1), "v1");
  Bddexpression* carried = copy.Exp_table()[2];
  ASSERT_NE(carried, nullptr);
  EXPECT_EQ(carried->BddVar, copy.manager->Bdd_var_by_index(2));
  // The two bdds belong to different managers, so they are compared through their printed sums of
  // products.
  EXPECT_EQ(copy.manager->Print_sop_to_String("+", ".", "!", "", carried->BddExp, 1),
            m()->Print_sop_to_String("+", ".", "!", "", e->BddExp, 1));
  EXPECT_EQ(carried->UserType, 1);
  EXPECT_EQ(carried->EarlyDate, 1);
  EXPECT_EQ(carried->dependances, (std::set<long>{0, 1}));

  Bddexpressionwood assigned;
  // Assignment replaces the contents of an already constructed forest, a separate path from the
  // copy constructor, and must translate the equations in the same way.
  assigned = wood;
  EXPECT_EQ(assigned.defined, (std::set<long>{2}));
  EXPECT_EQ(assigned.manager->Print_sop_to_String("+", ".", "!", "", assigned.Exp_table()[2]->BddExp, 1),
            m()->Print_sop_to_String("+", ".", "!", "", e->BddExp, 1));
}

}  // namespace
