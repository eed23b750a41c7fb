/*
 * Checks one evaluation step of an automaton, from a vector with one entry per variable, 2 meaning
 * free, to the outputs and the next state. A step returns 1 when it succeeds and 0 when an
 * equation stays undetermined or the equations cannot be sorted. Steps whose messages are compared
 * run in a child process, so that its standard error can be read afterwards.
 */
#include "circuits.h"
#include "support/run_process.h"

#include <gtest/gtest.h>

#include <iostream>

namespace {

using netfold_test::circuit;
using netfold_test::run_in_child;

// r is a latch with next state n; layout r 0, n 1, a 2, z 3.
struct latch_and_gate : public ::testing::Test {
  latch_and_gate() : c({{"r", "n", 1}}, {"a"}, {"z"}) {
    bddpp_manager* m = c.manager();
    c.define("z", m->Bdd_and(c.var("a"), c.var("r")));
    c.define("n", m->Bdd_not(c.var("r")));
    c.build();
  }
  circuit c;
};

TEST_F(latch_and_gate, AStepComputesTheOutputsAndMovesTheNextStateIn) {
  std::vector<int> in{1, 2, 1, 2};
  // With r = 1 and a = 1, z is 1 and n is !1 = 0. The value of n also lands in entry 0, so r reads
  // 0 afterwards.
  std::vector<int> out(4, -1);
  EXPECT_EQ(c.automaton->evaluation_etat_suivant(in.data(), 1, out.data()), 1);
  EXPECT_EQ(out, (std::vector<int>{0, 0, 1, 1}));
}

TEST_F(latch_and_gate, AFreeInputThatDecidesAnOutputFailsWithOneMessageBox) {
  struct case_ {
    int report;
    std::string shown;
  };
  // The cube r.!n in the message agrees with r = 1 and n = 0 in the failed result; a does not
  // appear in it because it is free.
  const std::vector<case_> cases{
      {1,
       "ERROR IN EVALUATION: \n\n because the variable z  depends on r.!n\n\n"
       " and I don't know how to evaluate it!\n\n"},
      {0, ""},
  };
  for (const case_& k : cases) {
    netfold_test::ProcessResult result = run_in_child([&] {
      std::vector<int> in{1, 2, 2, 2};
      std::vector<int> out(4, -1);
      int status = c.automaton->evaluation_etat_suivant(in.data(), k.report, out.data());
      // The state entry keeps its value when the step fails.
      std::exit(status == 0 && out == std::vector<int>{1, 0, 2, 2} ? 0 : 3);
    });
    EXPECT_EQ(result.exit_code, 0) << "report " << k.report;
    EXPECT_EQ(result.err, k.shown) << "report " << k.report;
  }
}

// The base fixes r = 1: z = a.r is left to each step, n = !r is known.
TEST_F(latch_and_gate, AStepFromAStateBaseMatchesTheFullStepOnAnyInput) {
  const std::vector<std::vector<int>> inputs{
      {1, 2, 1, 2},  // agrees with the base
      {1, 2, 0, 2},  // agrees with the base
      {0, 2, 1, 2},  // contradicts the base: evaluated in full
      {1, 2, 2, 2},  // the free input leaves z undetermined: same message
  };
  auto step = [&](bool from_base, const std::vector<int>& input) {
    return run_in_child([&] {
      std::vector<int> in(input);
      std::vector<int> out(4, -1);
      int status = from_base ? c.automaton->evaluation_from_base(in.data(), 1, out.data())
                             : c.automaton->evaluation_etat_suivant(in.data(), 1, out.data());
      for (int value : out) std::cout << value << ' ';
      // The exit code is the step's own return value, so a successful step exits with 1 here.
      std::exit(status);
    });
  };
  // The base is set in the parent before the children start, so that the steps run in them find
  // it.
  const std::vector<int> base{1, 2, 2, 2};
  c.automaton->set_evaluation_base(base.data());
  for (const std::vector<int>& input : inputs) {
    netfold_test::ProcessResult full = step(false, input);
    netfold_test::ProcessResult from_base = step(true, input);
    EXPECT_EQ(from_base.exit_code, full.exit_code) << "input " << input[0] << input[2];
    EXPECT_EQ(from_base.out, full.out) << "input " << input[0] << input[2];
    EXPECT_EQ(from_base.err, full.err) << "input " << input[0] << input[2];
  }
  EXPECT_EQ(step(true, inputs[0]).out, "0 0 1 1 ");
  // Input r = 0, a = 1 gives n = 1, which moves into r, and z = 1.0 = 0. A result still resting on
  // r = 1 would read 0 0 1 1.
  EXPECT_EQ(step(true, inputs[2]).out, "1 1 1 0 ");
}

TEST(NextStateEvaluation, AnEquationConstantUnderTheFixedEntriesIsEvaluated) {
  circuit c({{"r", "n", 1}}, {"a"}, {"z"});
  bddpp_manager* m = c.manager();
  c.define("z", m->Bdd_or(c.var("a"), c.var("r")));
  c.define("n", c.var("r"));
  c.build();
  // a is free, but r = 1 alone makes a + r true, so z is 1 and the step succeeds with a still at
  // 2.
  std::vector<int> in{1, 2, 2, 2};
  std::vector<int> out(4, -1);
  EXPECT_EQ(c.automaton->evaluation_etat_suivant(in.data(), 1, out.data()), 1);
  EXPECT_EQ(out, (std::vector<int>{1, 1, 2, 1}));
}

TEST(NextStateEvaluation, EveryUndeterminedEquationIsReportedInOrderInOneBox) {
  // Both outputs depend on the free input b; z (early date 1, lower index
  // than t) comes before t, and y (early date 2) last.
  circuit c({}, {"a", "b"}, {"y", "z"}, {"t"});
  bddpp_manager* m = c.manager();
  c.define("t", c.var("a"));
  c.define("y", m->Bdd_and(c.var("t"), c.var("b")));
  c.define("z", m->Bdd_not(c.var("b")));
  c.build();
  netfold_test::ProcessResult result = run_in_child([&] {
    // The indices are a 0, b 1, y 2, z 3, t 4. With a = 1, t becomes 1, which is why the message
    // for y lists a.t while the one for z, reached before t, lists a alone.
    std::vector<int> in{1, 2, 2, 2, 2};
    std::vector<int> out(5, -1);
    std::exit(c.automaton->evaluation_etat_suivant(in.data(), 1, out.data()));
  });
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err,
            "ERROR IN EVALUATION: \n\n because the variable z  depends on a\n\n"
            " and I don't know how to evaluate it!\n"
            "ERROR IN EVALUATION: \n\n because the variable y  depends on a.t\n\n"
            " and I don't know how to evaluate it!\n\n");
}

TEST(NextStateEvaluation, AForestWithoutEquationsCannotBeSorted) {
  circuit c({}, {"a"}, {"z"});
  c.build();
  netfold_test::ProcessResult result = run_in_child([&] {
    std::vector<int> in{1, 2};
    std::vector<int> out(2, -1);
    // Exit code 0 stands for a check that held: the step must fail and still leave a copy of the
    // input in out.
    std::exit(c.automaton->evaluation_etat_suivant(in.data(), 1, out.data()) == 0 && out == in ? 0 : 3);
  });
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "ERROR IN SORTING EQUATIONS ... \n");
}

}  // namespace
