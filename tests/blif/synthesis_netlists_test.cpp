// Netlists as synthesis tools write them: annotation lines that carry no logic
// are skipped with a warning; directives netfold cannot handle are refused by
// name; syntax errors tell the line.

#include "blif/parse_blif.h"

#include "automaton/b_automaton.h"
#include "blif_reading.h"
#include "support/run_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using blif_test::equation_table;
using blif_test::read_netlist;
using blif_test::reading;
using blif_test::variable_names;

const std::string clean =
    ".model m\n.inputs a b\n.outputs z\n.latch n q 1\n.names a q n\n10 1\n01 1\n.names q b z\n11 1\n.end\n";

// The clean netlist with `annotation` (whole lines) inserted before line
// `before` (counted from 1).
std::string annotated(const std::string& annotation, int before) {
  // Each round moves the offset just past the next newline, so before = 1 leaves it at 0 and
  // before = 4 puts it at the start of the .latch line. The line must exist: once no newline is
  // left, find gives npos, and npos + 1 wraps to 0.
  std::size_t at = 0;
  for (int line = 1; line < before; ++line) at = clean.find('\n', at) + 1;
  return clean.substr(0, at) + annotation + clean.substr(at);
}

// Signals, equations and initial state that the reader built.
std::string summary(reading& outcome) {
  // A failed read gives a text that no successful one gives, and returns before the reader's
  // objects are used.
  if (outcome.result != 0) return "parse result " + std::to_string(outcome.result);
  bddpp_manager& manager = *outcome.reader->declaration->manager_associe();
  std::string text;
  for (const std::string& name : variable_names(manager)) text += name + " ";
  // One support serves both tables, though n does not read b and z does not read a: a dependence
  // brought in by mistake would change the text.
  const std::vector<std::string> support = {"a", "b", "q"};
  text += "| n " + equation_table(*outcome.reader, "n", support) + " z " +
          equation_table(*outcome.reader, "z", support);
  // q is the single latch, so index 0 holds its initial value, 1 in the clean netlist.
  text += " | q0 " + std::to_string(outcome.reader->automaton->initial_values[0]);
  return text;
}

TEST(SynthesisNetlists, EveryAnnotationLineIsSkippedWithOneWarningNamingIt) {
  reading reference = read_netlist(clean);
  const std::string expected = summary(reference);
  // Without this check a reader that failed on every netlist would pass, since both sides of the
  // comparison below would be the same "parse result" text.
  ASSERT_EQ(expected.substr(0, 5), "q n a");

  const char* const annotations[] = {
      ".wire_load_slope",  ".default_input_arrival", ".input_arrival",       ".default_output_required",
      ".output_required",  ".default_input_drive",   ".input_drive",         ".default_output_load",
      ".output_load",      ".default_max_input_load", ".max_input_load",     ".area",
      ".delay",            ".cycle",                 ".clock"};
  for (const char* directive : annotations) {
    // The comparison messages give the line number alone; the trace adds the directive that was
    // being tried.
    SCOPED_TRACE(directive);
    // After .outputs, as SIS writes it, and between two tables, with words
    // that would otherwise be signal names and values.
    for (int before : {4, 8}) {
      reading outcome = read_netlist(annotated(std::string(directive) + " a 0.00 late_b 1.5\n", before));
      EXPECT_EQ(summary(outcome), expected) << "before line " << before;
      EXPECT_EQ(outcome.err, "preparsing file ...\nwarning: line " + std::to_string(before) + ": " + directive +
                                 " skipped, it carries no logic\nparsing terminated ...\n");
    }
  }
}

TEST(SynthesisNetlists, AnAnnotationGoesOnThroughItsContinuationsOnly) {
  struct Case {
    const char* what;
    std::string lines;
  };
  // In the second case the empty lines do not end the continuation, so "w 2.0" is still skipped.
  // In the third the backslash counts although it follows a # and is not the last character of its
  // line. In the last case there is no backslash, so the annotation ends with its own line.
  const Case cases[] = {
      {"a continued annotation", ".input_arrival a \\\n  1.0 2.0\n"},
      {"a continuation after empty lines", ".input_arrival a \\\n\n\n  w 2.0\n"},
      {"a backslash anywhere on the line, even after a comment sign", ".area 12 # \\ w\n  x y\n"},
      {"carriage-return line ends", ".delay a \\\r\n x 1\r\n"},
      {"blank lines after it", ".clock clk\n\n\n"},
  };
  reading reference = read_netlist(clean);
  for (const Case& c : cases) {
    reading outcome = read_netlist(annotated(c.lines, 4));
    EXPECT_EQ(summary(outcome), summary(reference)) << c.what << "\n" << outcome.err;
  }
}

// Directives are matched as whole words: .areas begins with .area, yet it must be refused as
// unknown and not skipped.
TEST(SynthesisNetlists, AnAnnotationInACommentOrInsideANameIsNoAnnotation) {
  reading in_comment = read_netlist(annotated("# .area 5\n", 4));
  EXPECT_EQ(in_comment.result, 0);
  EXPECT_EQ(in_comment.err.find("warning"), std::string::npos) << in_comment.err;

  // The refusal ends the process, so this read runs in a child whose exit code and standard error
  // can be examined.
  netfold_test::ProcessResult longer_word =
      netfold_test::run_in_child([] { read_netlist(annotated(".areas 5\n", 4), 0, false); });
  EXPECT_EQ(longer_word.exit_code, 1) << "an unknown directive is refused";
  EXPECT_NE(longer_word.err.find(".areas is not supported"), std::string::npos) << longer_word.err;
}

// As Yosys writes them: names with "$", ":", ".", "[" and "\\", constant
// tables with no row or a lone "1", latches with type and clock.
TEST(SynthesisNetlists, AYosysNetlistIsReadWithoutAnyChange) {
  reading outcome = read_netlist(netfold_test::read_file(std::string(NETFOLD_TEST_DATA) + "/yosys/counter.blif"));
  ASSERT_EQ(outcome.result, 0) << outcome.err;
  class_blif_parser& reader = *outcome.reader;
  EXPECT_EQ(outcome.err, "preparsing file ...\nnote: clk is the clock of the latches, not an input of the "
                         "automaton\nparsing terminated ...\n");
  EXPECT_EQ(outcome.log, "") << "no character is left over";
  const std::vector<std::string> variables = variable_names(*reader.declaration->manager_associe());
  // The state variables come first, one per latch. Their names carry "#state" here, while the
  // plain q[0] still works as a support name in the equation check below.
  EXPECT_EQ(std::vector<std::string>(variables.begin(), variables.begin() + 3), (std::vector<std::string>{"q[0]#state", "q[1]#state", "q[2]#state"}));
  EXPECT_EQ(std::count(variables.begin(), variables.end(), "clk"), 0);
  EXPECT_EQ(std::count(variables.begin(), variables.end(), "enable"), 1);
  // With an empty support the table is a single character, the constant itself. $undef reads as 0,
  // like $false.
  EXPECT_EQ(equation_table(reader, "$true", {}), "1");
  EXPECT_EQ(equation_table(reader, "$false", {}), "0");
  EXPECT_EQ(equation_table(reader, "$undef", {}), "0");
  // One character per assignment of the two names, from both 0 to both 1: the signal is 1 just
  // when enable and q[0] are both 1.
  EXPECT_EQ(equation_table(reader, "$abc$150$new_n9_", {"enable", "q[0]"}), "0001");
  const int* initial = reader.automaton->initial_values;
  EXPECT_EQ(std::vector<int>(initial, initial + 3), (std::vector<int>{0, 0, 0}));
}

// The backslashes inside $0\q[0:0] and $1\z are part of the names, while the one right after $1\z
// ends its line and continues it. That table therefore reads q and $1\z and drives z.
TEST(SynthesisNetlists, ABackslashInsideANameBelongsToIt) {
  reading outcome = read_netlist(
      ".model m\n.inputs clk a\n.outputs z\n.names a $0\\q[0:0]\n0 1\n.latch $0\\q[0:0] q re clk 1\n"
      ".names q $1\\z\\\n z\n1- 1\n.names a $1\\z\n1 1\n.end\n");
  ASSERT_EQ(outcome.result, 0) << outcome.err;
  // clk is declared as an input but is absent here because the latch uses it as its clock. $1\z
  // must appear without the continuation backslash.
  EXPECT_EQ(variable_names(*outcome.reader->declaration->manager_associe()),
            (std::vector<std::string>{"q", "$0\\q[0:0]", "a", "z", "$1\\z"}));
  // The row "0 1" makes the signal the inverse of a: 1 for a = 0, then 0 for a = 1.
  EXPECT_EQ(equation_table(*outcome.reader, "$0\\q[0:0]", {"a"}), "10");
  EXPECT_EQ(outcome.log, "");
}

struct refusal_case {
  const char* what;
  std::string netlist;
  std::string message;  ///< the refusal, before the places it names
};

// GoogleTest finds this overload by argument-dependent lookup and prints the short label where it
// would otherwise dump the bytes of the struct.
void PrintTo(const refusal_case& c, std::ostream* os) { *os << c.what; }

class Refusals : public ::testing::TestWithParam<refusal_case> {};

TEST_P(Refusals, EndTheRunWithAMessageNamingWhatIsRefused) {
  const refusal_case& c = GetParam();
  const std::string directory = netfold_test::make_temporary_directory();
  netfold_test::ProcessResult result =
      netfold_test::run_in_child([&] { read_netlist(c.netlist, 0, false, directory); });
  EXPECT_EQ(result.exit_code, 1);
  // The message must end its line and the next line must begin with a place in net.blif, so words
  // added to the end of a refusal fail here although the search is for a fragment.
  EXPECT_NE(result.err.find(c.message + "\nnet.blif:"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("syntax error"), std::string::npos) << result.err;
}

const std::string header = ".model m\n.inputs a\n.outputs z\n";
const std::string flat = ": netfold reads a single flat model of .names tables and latches";

const refusal_case refusal_cases[] = {
    {".exdc", header + ".names a z\n1 1\n.exdc\n.names a z\n0 1\n.end\n",
     "error in blif definition: line 6: .exdc is not supported" + flat},
    {".subckt", header + ".subckt adder x=a y=z\n.end\n",
     "error in blif definition: line 4: .subckt is not supported" + flat},
    {".gate", header + ".gate and2 A=a B=a O=z\n.end\n", "error in blif definition: line 4: .gate is not supported" + flat},
    {".mlatch", header + ".mlatch dff D=a Q=z clk 0\n.end\n",
     "error in blif definition: line 4: .mlatch is not supported" + flat},
    {".search", ".model m\n.search lib.blif\n.inputs a\n.outputs z\n.end\n",
     "error in blif definition: line 2: .search is not supported" + flat},
    {".start_kiss", header + ".start_kiss\n.i 1\n.o 1\n0 s0 s0 0\n.end_kiss\n.end\n",
     "error in blif definition: line 4: .start_kiss is not supported" + flat},
    {"a second model after .end", header + ".names a z\n1 1\n.end\n\n.model n\n.inputs b\n.outputs y\n.end\n",
     "error in blif definition: line 8: a second .model is not supported" + flat},
    {"a second model without .end", header + ".names a z\n1 1\n.model n\n.inputs a\n.outputs a\n.end\n",
     "error in blif definition: line 6: a second .model is not supported" + flat},
    {"a latch whose initial value does not matter", header + ".latch a q 2\n.names q z\n1 1\n.end\n",
     "error in blif definition: netfold needs a single initial state, but these latches have no initial value 0 "
     "or 1: q (2, don't care); give each register an initial value (in Verilog, e.g. initial q = 0; a reset "
     "does not set it)"},
    {"a latch whose initial value is unknown", header + ".latch a q 3\n.names q z\n1 1\n.end\n",
     "error in blif definition: netfold needs a single initial state, but these latches have no initial value 0 "
     "or 1: q (3, unknown); give each register an initial value (in Verilog, e.g. initial q = 0; a reset "
     "does not set it)"},
    {"a Yosys flip-flop cell", header + ".subckt $_DFF_P_ C=a D=a Q=z\n.end\n",
     "error in blif definition: line 4: .subckt $_DFF_P_ is a Yosys flip-flop cell: run dffunmap before "
     "write_blif (after async2sync for an asynchronous set or reset) so that Yosys writes it as a .latch"},
    {"a Yosys flip-flop cell with enable and reset", header + ".subckt $_SDFFE_PP0P_ C=a D=a E=a Q=z R=a\n.end\n",
     "error in blif definition: line 4: .subckt $_SDFFE_PP0P_ is a Yosys flip-flop cell: run dffunmap before "
     "write_blif (after async2sync for an asynchronous set or reset) so that Yosys writes it as a .latch"},
};

INSTANTIATE_TEST_SUITE_P(SynthesisNetlists, Refusals, ::testing::ValuesIn(refusal_cases));

}  // namespace
