// The latch line in all its forms: what is read, which signal becomes the
// clock and leaves the inputs, and what is refused with which message.

#include "automaton/b_automaton.h"
#include "blif_reading.h"
#include "support/run_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using blif_test::read_netlist;
using blif_test::reading;
using names = std::vector<std::string>;

// d = a, z = q; the latch lines in between are those of each case.
std::string with_latches(const std::string& latch_lines) {
  return ".model m\n.inputs a clk\n.outputs z\n" + latch_lines + ".names a d\n1 1\n.names q z\n1 1\n.end\n";
}

// Expected once for a netlist, however many latches name the clock.
const std::string clock_note = "note: clk is the clock of the latches, not an input of the automaton\n";
const std::string read_quietly = "preparsing file ...\nparsing terminated ...\n";
const std::string read_with_note = "preparsing file ...\n" + clock_note + "parsing terminated ...\n";

// initial_values follows the order of the latch lines, the same order as the state variables at
// the front of the variables list.
struct accepted_latch {
  const char* what;
  std::string latch_lines;
  names variables;  // of the manager, in index order
  std::vector<int> initial_values;
  std::string err;
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay beside
// the type; without it a failure would print the raw bytes of the case.
void PrintTo(const accepted_latch& c, std::ostream* os) { *os << c.what; }

class AcceptedLatches : public ::testing::TestWithParam<accepted_latch> {};

TEST_P(AcceptedLatches, GiveTheirInitialValueAndTakeTheClockOutOfTheInputs) {
  const accepted_latch& c = GetParam();
  // Read in this process, unlike the refusals, because the automaton has to be inspected
  // afterwards.
  reading outcome = read_netlist(with_latches(c.latch_lines));
  // Nothing below may run when the reading failed, since the automaton is dereferenced next.
  ASSERT_EQ(outcome.result, 0) << outcome.err;
  b_automaton& automaton = *outcome.reader->automaton;
  EXPECT_EQ(blif_test::variable_names(*automaton.manager_associe()), c.variables);
  // initial_values is a plain array without a length of its own; the number of state variables
  // bounds the copy.
  std::vector<int> initial(automaton.initial_values, automaton.initial_values + automaton.nb_state_vars());
  EXPECT_EQ(initial, c.initial_values);
  EXPECT_EQ(outcome.err, c.err);
  EXPECT_EQ(outcome.log, "") << "no word of the latch line is left over";
}

// The variables come as current states, next states, inputs and outputs. A next state takes the
// name of the latch input, unless that name is taken: with latches d to q, q to r and d to s, q
// gets d, while r and s get r#next and s#next. Without a control, or with NIL, clk remains among
// the inputs. In the buffer case c.d.clk and clk are one clock, and the buffer names do not become
// variables.
const accepted_latch accepted_latches[] = {
    {"three fields", ".latch d q 1\n", {"q", "d", "a", "clk", "z"}, {1}, read_quietly},
    {"type and control, as Yosys writes it", ".latch d q re clk 0\n", {"q", "d", "a", "z"}, {0}, read_with_note},
    {"falling edge", ".latch d q fe clk 1\n", {"q", "d", "a", "z"}, {1}, read_with_note},
    {"active-high level", ".latch d q ah clk 0\n", {"q", "d", "a", "z"}, {0}, read_with_note},
    {"no control", ".latch d q re NIL 1\n", {"q", "d", "a", "clk", "z"}, {1}, read_quietly},
    {"two latches on one clock, one with no control",
     ".latch d q al clk 1\n.latch q r al clk 0\n.latch d s fe NIL 1\n",
     {"q", "r", "s", "d", "r#next", "s#next", "a", "z"}, {1, 0, 1}, read_with_note},
    {"a clock passed on through buffers, as a flattened hierarchy does",
     ".names clk c.clk\n1 1\n.names c.clk c.d.clk\n1 1\n.latch d q re c.d.clk 1\n.latch q r re clk 0\n",
     {"q", "r", "d", "r#next", "a", "z"}, {1, 0}, read_with_note},
    {"fields continued on the next line", ".latch d q re \\\n clk \\\n 1\n", {"q", "d", "a", "z"}, {1},
     read_with_note},
};

INSTANTIATE_TEST_SUITE_P(LatchLines, AcceptedLatches, ::testing::ValuesIn(accepted_latches));

// The message has no newline at its end, while places carries one after each of its lines; the
// test joins them accordingly.
struct refused_latch {
  const char* what;
  std::string netlist;
  std::string message;  // the line of standard error that refuses the netlist
  std::string places;   // the places it names, "net.blif:<line>: ..." a line
};

void PrintTo(const refused_latch& c, std::ostream* os) { *os << c.what; }

class RefusedLatches : public ::testing::TestWithParam<refused_latch> {};

TEST_P(RefusedLatches, EndTheRunWithCodeOneAndAMessageNamingTheLatchOrTheSignal) {
  const refused_latch& c = GetParam();
  netfold_test::ProcessResult result = netfold_test::run_in_child([&] { read_netlist(c.netlist, 0, false); });
  EXPECT_EQ(result.exit_code, 1);
  // The message comes first and the places after it, so one refusal can point to several lines, as
  // for latches without an initial value.
  EXPECT_EQ(result.err, "preparsing file ...\n" + c.message + "\n" + c.places);
}

// The names of the latches follow directly after this text, separated by commas, each with its
// reason in parentheses.
const std::string no_single_state =
    "error in blif definition: netfold needs a single initial state, but these latches have no initial value 0 or "
    "1: ";
// Closes the same message, after the last latch name, and is not repeated in the lines that give
// the places.
const std::string how_to_fix =
    "; give each register an initial value (in Verilog, e.g. initial q = 0; a reset does not set it)";

const refused_latch refused_latches[] = {
    {"no initial value", with_latches(".latch d q\n"), no_single_state + "q (none)" + how_to_fix,
     "net.blif:4: latch q (none) has no initial value 0 or 1\n"},
    {"no initial value after the control", with_latches(".latch d q re clk\n"),
     no_single_state + "q (none)" + how_to_fix, "net.blif:4: latch q (none) has no initial value 0 or 1\n"},
    {"every latch without a usable initial value is named",
     with_latches(".latch d p 2\n.latch d q re clk 1\n.latch d r re clk 3\n.latch d s re clk\n.latch d t 0\n"),
     no_single_state + "p (2, don't care), r (3, unknown), s (none)" + how_to_fix,
     "net.blif:4: latch p (2, don't care) has no initial value 0 or 1\n"
     "net.blif:6: latch r (3, unknown) has no initial value 0 or 1\n"
     "net.blif:7: latch s (none) has no initial value 0 or 1\n"},
    {"two clocks", ".model m\n.inputs a c1 c2\n.outputs z\n.latch a q re c1 0\n.latch a r re c2 0\n.names q z\n1 1\n.end\n",
     "error in blif definition: latch q is clocked by c1 and latch r by c2: netfold reads circuits with a single "
     "clock",
     "net.blif:5: latch q is clocked by c1 and latch r by c2: netfold reads circuits with a single clock\n"},
    {"two types on one clock", with_latches(".latch d q re clk 0\n.latch d r fe clk 0\n"),
     "error in blif definition: latch q has the type re and latch r the type fe on the same clock clk: netfold "
     "reads circuits whose latches all take the same clock edge or level",
     "net.blif:5: latch q has the type re and latch r the type fe on the same clock clk: netfold reads circuits "
     "whose latches all take the same clock edge or level\n"},
    {"an asynchronous latch", with_latches(".latch d q as clk 0\n"),
     "error in blif definition: latch q is asynchronous (type as): netfold reads synchronous circuits only",
     "net.blif:4: latch q is asynchronous (type as): netfold reads synchronous circuits only\n"},
    {"an asynchronous latch without control", with_latches(".latch d q as NIL 0\n"),
     "error in blif definition: latch q is asynchronous (type as): netfold reads synchronous circuits only",
     "net.blif:4: latch q is asynchronous (type as): netfold reads synchronous circuits only\n"},
    {"a type that is none", with_latches(".latch d q ck clk 0\n"),
     "error in blif definition: latch q has the type ck, which is none of fe re ah al as",
     "net.blif:4: latch q has the type ck, which is none of fe re ah al as\n"},
    {"a clock that feeds a table",
     ".model m\n.inputs a clk\n.outputs z\n.latch d q re clk 0\n.names a clk d\n11 1\n.names q z\n1 1\n.end\n",
     "error in blif definition: the clock clk also feeds logic (a table, a latch input or an output): netfold "
     "needs a clock that drives latch controls only",
     "net.blif:5: the clock clk also feeds logic (a table, a latch input or an output): netfold needs a clock "
     "that drives latch controls only\n"},
    {"a clock that is a latch input", with_latches(".latch d q re clk 0\n.latch clk r re clk 0\n"),
     "error in blif definition: the clock clk also feeds logic (a table, a latch input or an output): netfold "
     "needs a clock that drives latch controls only",
     "net.blif:4: the clock clk also feeds logic (a table, a latch input or an output): netfold needs a clock "
     "that drives latch controls only\n"},
    {"a clock that reaches logic through a buffer",
     with_latches(".names clk b\n1 1\n.names b e\n0 1\n.latch d q re b 0\n"),
     "error in blif definition: the clock clk (through b) also feeds logic (a table, a latch input or an output): "
     "netfold needs a clock that drives latch controls only",
     "net.blif:6: the clock clk (through b) also feeds logic (a table, a latch input or an output): netfold needs "
     "a clock that drives latch controls only\n"},
    {"a clock driven by a table",
     ".model m\n.inputs a b\n.outputs z\n.latch a q re g 0\n.names a b g\n11 1\n.names q z\n1 1\n.end\n",
     "error in blif definition: the clock g of latch q is not an input of the model: netfold reads circuits "
     "whose single clock is an input",
     "net.blif:4: the clock g of latch q is not an input of the model: netfold reads circuits whose single clock "
     "is an input\n"},
};

INSTANTIATE_TEST_SUITE_P(LatchLines, RefusedLatches, ::testing::ValuesIn(refused_latches));

}  // namespace
