/*
 * Checks what a declaration and the automaton built from it provide before a step is evaluated:
 * variable numbering, initial values, range checks on names, equation tags, sort order and loops.
 * Refused declarations run in a child process, whose exit code and messages are compared. The
 * expected indices follow one layout: current states, next states, inputs, outputs, locals.
 */
#include "circuits.h"
#include "support/run_process.h"

#include <gtest/gtest.h>

namespace {

using netfold_test::circuit;
using netfold_test::run_in_child;

TEST(AutomatonDeclaration, CreatesTheVariablesInTheFixedLayout) {
  circuit c({{"ra", "da", 1}, {"rb", "db", 0}}, {"b", "a"}, {"z"}, {"t"});
  // Latches keep their declared order, whereas inputs come out sorted because they are passed as a
  // std::set: b was given first, yet a gets index 4 and b gets 5.
  const std::vector<std::string> expected{"ra", "rb", "da", "db", "a", "b", "z", "t"};
  ASSERT_EQ(c.manager()->nb_vars, 8);
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(c.manager()->Name_var_by_index(i), expected[i]);
  EXPECT_EQ(c.declaration->ident_associe("b"), 5);
  EXPECT_EQ(c.declaration->ident_associe("unknown"), -1);
  EXPECT_EQ(c.wood()->Nb_bdd_vars(), 8);

  b_automaton& automaton = c.build();
  EXPECT_EQ(automaton.nb_state_vars(), 2);
  EXPECT_EQ(automaton.nb_inputs(), 2);
  EXPECT_EQ(automaton.nb_outputs(), 1);
  EXPECT_EQ(automaton.nb_locals(), 1);
  EXPECT_EQ(automaton.nom_input(0), "a");
  EXPECT_EQ(automaton.nom_output(0), "z");
  // Filling with -1, which is no literal value, shows that etat_init writes the free entries too.
  // ra starts at 1 and rb at 0; the other six are free.
  std::vector<int> literals(8, -1);
  automaton.etat_init(literals.data());
  EXPECT_EQ(literals, (std::vector<int>{1, 0, 2, 2, 2, 2, 2, 2}));
}

TEST(AutomatonDeclaration, WithoutLatchesEveryInitialEntryIsFree) {
  circuit c({}, {"a"}, {"z"});
  b_automaton& automaton = c.build();
  EXPECT_EQ(automaton.nb_state_vars(), 0);
  std::vector<int> literals(2, -1);
  automaton.etat_init(literals.data());
  EXPECT_EQ(literals, (std::vector<int>{2, 2}));
}

TEST(AutomatonDeclaration, NamesOutOfRangeGiveAQuestionMarkAndAMessage) {
  // One input and one output make 1 the first index past the end.
  circuit c({}, {"a"}, {"z"});
  b_automaton& automaton = c.build();
  struct case_ {
    std::function<std::string()> call;
    std::string message;
  };
  const std::vector<case_> cases{
      {[&] { return automaton.nom_input(1); }, "dans b_automaton::nom_input() : indice hors limite !\n"},
      {[&] { return automaton.nom_input(-1); }, "dans b_automaton::nom_input() : indice hors limite !\n"},
      {[&] { return automaton.nom_output(1); }, "dans b_automaton::nom_output() : indice hors limite !\n"},
  };
  for (const case_& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.call(), "?");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
  }
}

TEST(AutomatonDeclaration, TagsTheEquationsOfNextStatesAndOutputsOnly) {
  circuit c({{"ra", "da", 1}, {"rb", "db", 0}}, {"a", "b"}, {"z"}, {"t"});
  bddpp_manager* m = c.manager();
  c.define("t", m->Bdd_and(c.var("a"), c.var("ra")));
  c.define("da", c.var("t"));
  c.define("db", m->Bdd_not(c.var("rb")));
  c.define("z", m->Bdd_or(c.var("t"), c.var("b")));
  b_automaton& automaton = c.build();
  // The table is indexed by variable: two latches put da and db at 2 and 3, then a and b take 4
  // and 5, z takes 6 and t takes 7.
  Bddexpression** table = automaton.wood->Exp_table();
  EXPECT_EQ(table[2]->UserType, 1);  // da
  EXPECT_EQ(table[3]->UserType, 1);  // db
  EXPECT_EQ(table[6]->UserType, 1);  // z
  EXPECT_EQ(table[7]->UserType, 0);  // t
}

TEST(AutomatonDeclaration, SortComputesTheDatesAndReportsLoops) {
  circuit plain({}, {"a"}, {"z"}, {"t"});
  plain.define("t", plain.var("a"));
  plain.define("z", plain.manager()->Bdd_not(plain.var("t")));
  b_automaton& automaton = plain.build();
  EXPECT_EQ(automaton.depth, 3);
  // a, z and t have indices 0, 1 and 2. z reads t, so t has to be sorted first although its index
  // is higher.
  EXPECT_EQ(automaton.wood->earliest_sort(), (std::list<long>{2, 1}));
  EXPECT_TRUE(plain.loops.empty());

  circuit looped({}, {"a"}, {"x", "y"});
  bddpp_manager* m = looped.manager();
  // x reads y and y reads x, so no order can satisfy both; the sort returns their indices, 1 and
  // 2, a being 0.
  looped.define("x", m->Bdd_and(looped.var("a"), m->Bdd_not(looped.var("y"))));
  looped.define("y", m->Bdd_not(looped.var("x")));
  b_automaton& with_loop = looped.build();
  EXPECT_EQ(looped.loops, (std::list<long>{1, 2}));
  EXPECT_GT(with_loop.depth, 2 * 3);
}

TEST(AutomatonDeclaration, RefusesDeclarationsThatBreakTheLayout) {
  struct case_ {
    const char* what;
    std::function<void()> declare;
    std::string message;
  };
  // A name cannot repeat within one set, so the duplicates here lie across two groups or inside a
  // latch list.
  const std::vector<case_> cases{
      {"state lists of different lengths",
       [] {
         std::list<std::string> current{"r"}, next;
         std::set<std::string> inputs, outputs, locals;
         b_autom_dec dec(current, next, inputs, outputs, locals);
       },
       "Parameters error in b_autom_dec::b_autom_dec(sets)\n"},
      {"an output that is also a latch",
       [] {
         std::list<std::string> current{"q"}, next{"n"};
         std::set<std::string> inputs{"a"}, outputs{"q"}, locals;
         b_autom_dec dec(current, next, inputs, outputs, locals);
       },
       "Parameters error in b_autom_dec::b_autom_dec(sets): signal q is declared twice\n"},
      {"one name for two latches",
       [] {
         std::list<std::string> current{"q", "q"}, next{"n", "m"};
         std::set<std::string> inputs, outputs, locals;
         b_autom_dec dec(current, next, inputs, outputs, locals);
       },
       "Parameters error in b_autom_dec::b_autom_dec(sets): signal q is declared twice\n"},
  };
  for (const case_& c : cases) {
    // A refused declaration ends its process with code 1, which without a child would take the
    // whole test run down.
    netfold_test::ProcessResult result = run_in_child(c.declare);
    EXPECT_EQ(result.exit_code, 1) << c.what;
    EXPECT_EQ(result.err, c.message) << c.what;
  }
}

}  // namespace
