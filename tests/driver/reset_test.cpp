// -reset NAME: the automaton starts in the state that one clock edge with the
// reset asserted leads to, from unknown values where latches have none.

#include "support/kiss_simulation.h"
#include "support/run_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using netfold_test::bits;
using netfold_test::circuit_model;
using netfold_test::differences_from_simulation;
using netfold_test::file_exists;
using netfold_test::kiss_lines;
using netfold_test::make_temporary_directory;
using netfold_test::netfold_path;
using netfold_test::ProcessResult;
using netfold_test::read_file;
using netfold_test::run_process;
using netfold_test::write_file;

namespace {

// Runs netfold on `text`, stored as n.blif in a new directory, and passes that directory back
// through `directory` so that the caller can read n.kiss2 or n.doc there. The program gets the
// base name "n" without its suffix.
ProcessResult run_netfold(const std::string& text, const std::vector<std::string>& options, std::string& directory) {
  directory = make_temporary_directory();
  write_file(directory + "/n.blif", text);
  std::vector<std::string> arguments = {netfold_path(), "n"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  return run_process(arguments, directory);
}

// A 2-bit counter counting when en is 1, cleared by a synchronous reset that
// is asserted at `asserted`; z is 1 at 3. Its latches have no initial value.
std::string counter(const std::string& reset, char asserted) {
  // The rows ask for the released level, so no row of n0 or n1 matches while the reset is asserted
  // and both next bits are 0. With asserted '1' the first row of n0 is "100 1": en 1, reset 0, q0
  // 0 gives 1.
  const char released = asserted == '1' ? '0' : '1';
  // q0 carries the value 2 and q1 none at all, so both ways of leaving the initial value open are
  // covered.
  return ".model c\n.inputs en " + reset + "\n.outputs z\n.latch n0 q0 2\n.latch n1 q1\n" +
         ".names en " + reset + " q0 n0\n1" + released + "0 1\n0" + released + "1 1\n" +
         ".names en " + reset + " q0 q1 n1\n1" + released + "10 1\n0" + released + "-1 1\n-" + released + "01 1\n" +
         ".names q0 q1 z\n11 1\n.end\n";
}

// Inputs in name order: en, then the reset.
circuit_model counter_model(int asserted) {
  // The start {0, 0} is the state that the reset leads to; the netlist itself gives none.
  return circuit_model{2, {0, 0}, [asserted](const bits& in, const bits& s, bits& next, bits& out) {
                         const int count = s[0] + 2 * s[1];
                         // The reset wins over en. From 3 with en 1 the count wraps to 0; from 1
                         // it becomes 2, stored as {0, 1} because q0, the low bit, comes first.
                         const int after = in[1] == asserted ? 0 : (count + in[0]) % 4;
                         next = {after & 1, after >> 1};
                         // The output is taken from the count before the edge, as z reads q0 and
                         // q1 and no input.
                         out = {count == 3};
                       }};
}

TEST(Reset, GivesTheStateOneEdgeWithTheResetLeadsToInBothModes) {
  struct reset_case {
    const char* option;
    std::string text;
    int asserted;
  };
  // A leading "!" in the option marks a reset asserted at 0, so the second case pairs "!rst_n"
  // with a model that clears when its input is 0.
  const reset_case cases[] = {{"reset", counter("reset", '1'), 1}, {"!rst_n", counter("rst_n", '0'), 0}};
  for (const reset_case& c : cases) {
    for (const char* mode : {"-kiss", "-compact"}) {
      SCOPED_TRACE(std::string(c.option) + " " + mode);
      std::string directory;
      // In the first mode "-kiss" is given twice, which must work like giving it once.
      ProcessResult result = run_netfold(c.text, {"-kiss", mode, "-reset", c.option}, directory);
      ASSERT_EQ(result.exit_code, 0) << result.err;
      const bool compact = std::string(mode) == "-compact";
      EXPECT_EQ(differences_from_simulation(kiss_lines(read_file(directory + "/n.kiss2")), counter_model(c.asserted),
                                            compact),
                "");
    }
  }
}

TEST(Reset, KeepsTheReadableListingOfANetlistWithInitialValues) {
  const std::string text = ".model t\n.inputs a\n.outputs z\n.latch a q 1\n.names q a z\n11 1\n.end\n";
  std::string plain, reset;
  ASSERT_EQ(run_netfold(text, {"-doc"}, plain).exit_code, 0);
  ASSERT_EQ(run_netfold(text, {"-doc", "-reset", "a"}, reset).exit_code, 0);
  const std::string listing = read_file(plain + "/n.doc");
  EXPECT_FALSE(listing.empty());
  // From 1, the reset a = 1 leads to 1 again: the same automaton.
  EXPECT_EQ(read_file(reset + "/n.doc"), listing);
}

struct refused_reset {
  const char* what;
  std::string text;
  std::vector<std::string> options;
  std::string message;
};

// A common beginning without .end: each case appends the latches that drive q and p, then closes
// the model.
const std::string two_latches = ".model t\n.inputs a r\n.outputs z\n.names q p z\n11 1\n";

TEST(Reset, IsRefusedWhereItDoesNotGiveOneStateAndNamesWhy) {
  // In the first case r = 1 makes d 0, so q is settled, but e copies p, whose old value is
  // unknown. In the second p loads a, so its initial value 1 does not help. In the last q alone is
  // named, since p starts at 1.
  const refused_reset cases[] = {
      {"a latch the reset does not set",
       two_latches + ".latch d q\n.latch e p\n.names r d\n0 1\n.names p e\n1 1\n.end\n", {"-reset", "r"},
       "does not give every latch a value 0 or 1 whatever the other inputs and the latches without an initial "
       "value:\n   p depends on p\n"},
      {"a latch set from another input", two_latches + ".latch d q 0\n.latch a p 1\n.names r d\n0 1\n.end\n",
       {"-reset", "r"}, "   p depends on a\n"},
      {"a reset that is no input", two_latches + ".latch r q 0\n.latch a p 1\n.end\n", {"-reset", "x"},
       "-reset x: x is not an input of the netlist\n"},
      {"latches without initial value and no reset", two_latches + ".latch r q\n.latch a p 1\n.end\n", {},
       "these latches have no initial value 0 or 1: q (none)"},
  };
  for (const refused_reset& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> options = {"-kiss"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    std::string directory;
    ProcessResult result = run_netfold(c.text, options, directory);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_FALSE(file_exists(directory + "/n.kiss2"));
  }
}

}  // namespace
