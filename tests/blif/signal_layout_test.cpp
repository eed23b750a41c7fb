/*
 * Checks how signals that play two roles, such as a latch's current state that is also an output,
 * get their places among the automaton's variables. One role keeps the name, the other gets an
 * extra variable ending in "#state" or "#next", and an equation ties the two together. The table
 * of cases runs the whole reader and compares variable order, equations and initial values; the
 * last tests call the layout functions directly with lists of names.
 */
#include "blif/signal_layout.h"

#include "automaton/b_automaton.h"
#include "blif_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using names = std::vector<std::string>;

// truth_table has one character per combination of the variables in over, all zeros first: over
// one variable, "01" is a plain copy and "10" its inverse.
struct equation_check {
  std::string variable;
  names over;
  std::string truth_table;  // "none" when the variable must have no equation
};

struct layout_case {
  const char* what;
  std::string netlist;
  names variables;  // in index order
  std::vector<equation_check> equations;
  std::vector<int> initial_values;
};

// Failure messages name the case.
void PrintTo(const layout_case& c, std::ostream* os) { *os << c.what; }

class SharedSignals : public ::testing::TestWithParam<layout_case> {};

TEST_P(SharedSignals, KeepTheLayoutAndTheMeaning) {
  const layout_case& c = GetParam();
  blif_test::reading outcome = blif_test::read_netlist(c.netlist);
  ASSERT_EQ(outcome.result, 0) << c.what << "\n" << outcome.err;
  class_blif_parser& reader = *outcome.reader;
  b_automaton& automaton = *reader.automaton;
  EXPECT_EQ(blif_test::variable_names(*automaton.manager_associe()), c.variables) << c.what;
  // The group sizes must add up to the number of variables, so no variable is missing or counted
  // twice. The first case gives 2 * 1 + 1 + 1 + 0 = 4.
  int layout_size = 2 * automaton.nb_state_vars() + automaton.nb_inputs() + automaton.nb_outputs() +
                    automaton.nb_locals();
  EXPECT_EQ(layout_size, static_cast<int>(c.variables.size())) << c.what;
  for (const equation_check& equation : c.equations)
    EXPECT_EQ(blif_test::equation_table(reader, equation.variable, equation.over), equation.truth_table)
        << c.what << ": equation of " << equation.variable;
  // The loop below indexes a plain array, so a wrong number of latches has to stop the test first.
  ASSERT_EQ(automaton.nb_state_vars(), static_cast<int>(c.initial_values.size())) << c.what;
  for (std::size_t i = 0; i < c.initial_values.size(); ++i)
    EXPECT_EQ(automaton.initial_values[i], c.initial_values[i]) << c.what << ": latch " << i;
}

// An output or input keeps its own name, and the latch gets the extra variable, named after the
// latch's output: a latch q fed by input a has "q#next" equal to a. Where d feeds two latches, the
// first uses d itself as its next state and only the second gets a copy, "q2#next". In a chain, q1
// stays the current state of its latch, and "q2#next" repeats it.
const layout_case layout_cases[] = {
    {"an output that is a latch's current state",
     ".model m\n.inputs a\n.outputs q\n.latch d q 1\n.names a q d\n10 1\n01 1\n.end\n",
     {"q#state", "d", "a", "q"},
     {{"q", {"q#state"}, "01"}, {"d", {"a", "q"}, "0110"}},
     {1}},
    {"an output that is a latch's next state",
     ".model m\n.inputs a\n.outputs d\n.latch d q 0\n.names a q d\n11 1\n.end\n",
     {"q", "q#next", "a", "d"},
     {{"d", {"a", "q"}, "0001"}, {"q#next", {"d"}, "01"}},
     {0}},
    {"a latch fed straight from an input",
     ".model m\n.inputs a\n.outputs z\n.latch a q 1\n.names q z\n0 1\n.end\n",
     {"q", "q#next", "a", "z"},
     {{"q#next", {"a"}, "01"}, {"z", {"q"}, "10"}, {"a", {}, "none"}},
     {1}},
    {"a chain of latches",
     ".model m\n.inputs a\n.outputs z\n.latch a q1 0\n.latch q1 q2 1\n.names q2 z\n1 1\n.end\n",
     {"q1", "q2", "q1#next", "q2#next", "a", "z"},
     {{"q1#next", {"a"}, "01"}, {"q2#next", {"q1"}, "01"}, {"z", {"q2"}, "01"}},
     {0, 1}},
    {"one signal feeding two latches",
     ".model m\n.inputs a\n.outputs z\n.latch d q1 0\n.latch d q2 1\n.names a d\n0 1\n.names q1 q2 z\n11 1\n.end\n",
     {"q1", "q2", "d", "q2#next", "a", "z"},
     {{"d", {"a"}, "10"}, {"q2#next", {"d"}, "01"}, {"z", {"q1", "q2"}, "0001"}},
     {0, 1}},
    {"an output that is a latch's current state and another latch's next state",
     ".model m\n.inputs a\n.outputs q1\n.latch a q1 1\n.latch q1 q2 0\n.end\n",
     {"q1#state", "q2", "q1#next", "q2#next", "a", "q1"},
     {{"q1", {"q1#state"}, "01"}, {"q1#next", {"a"}, "01"}, {"q2#next", {"q1#state"}, "01"}},
     {1, 0}},
    {"names written by synthesis tools",
     ".model s27.bench\n.inputs v0 [1]\n.outputs v6.3\n.latch n12$2 a-b 0\n.names v0 [1] n12$2\n11 1\n"
     ".names a-b v6.3\n0 1\n.end\n",
     {"a-b", "n12$2", "[1]", "v0", "v6.3"},
     {{"n12$2", {"v0", "[1]"}, "0001"}, {"v6.3", {"a-b"}, "10"}},
     {0}},
};

INSTANTIATE_TEST_SUITE_P(Reader, SharedSignals, ::testing::ValuesIn(layout_cases));

TEST(SignalLayout, CopiesNeverTakeANameOfTheNetlist) {
  // The arguments are the latches' current states, their next states, the inputs, the outputs and
  // the locals. The locals here already use the names a copy would get first.
  blif_signal_layout layout = blif_lay_out_signals({"q"}, {"a"}, {"a"}, {"q"}, {"q#state", "q#next", "q#next#2"});
  EXPECT_EQ(layout.current_state_variables, (std::list<std::string>{"q#state#2"}));
  // "q#next" and "q#next#2" are both taken, so the number goes up until a free name is found,
  // "q#next#3".
  EXPECT_EQ(layout.next_state_variables, (std::list<std::string>{"q#next#3"}));
  // Pairs hold the defined variable first and its source second: output q repeats the state
  // variable, while the next state variable repeats input a.
  EXPECT_EQ(layout.copies, (std::list<std::pair<std::string, std::string>>{{"q", "q#state#2"}, {"q#next#3", "a"}}));
  EXPECT_EQ(layout.locals, (std::set<std::string>{"q#next", "q#next#2", "q#state"}));
}

TEST(SignalLayout, LatchesWithoutSharedNamesNeedNoCopy) {
  blif_signal_layout layout = blif_lay_out_signals({"ra", "rb"}, {"da", "db"}, {"b", "a"}, {"z"}, {"t"});
  EXPECT_EQ(layout.current_state_variables, (std::list<std::string>{"ra", "rb"}));
  EXPECT_EQ(layout.next_state_variables, (std::list<std::string>{"da", "db"}));
  EXPECT_TRUE(layout.copies.empty());
  // Maps a latch's output to its index in the two state lists, so rb is at 1 in both.
  EXPECT_EQ(layout.latch_positions, (std::map<std::string, int>{{"ra", 0}, {"rb", 1}}));
}

TEST(SignalLayout, FindsLatchOutputsThatCannotBeLaidOut) {
  // A name is reported once however often it repeats: q occurs three times and r twice, while s
  // occurs once and is left out. Such a signal would need one value from several latches.
  EXPECT_EQ(blif_repeated_latch_outputs({"q", "r", "q", "s", "r", "q"}), (std::set<std::string>{"q", "r"}));
  EXPECT_TRUE(blif_repeated_latch_outputs({"q", "r"}).empty());
  // A latch output that is also an input would be driven from two sides; a and r are in both
  // lists.
  EXPECT_EQ(blif_latch_outputs_among_inputs({"q", "a", "r"}, {"a", "b", "r"}), (std::set<std::string>{"a", "r"}));
}

}  // namespace
