// Verilog designs through scripts/verilog-to-blif and netfold: the KISS2
// table, stepped from its reset state, emits what Icarus Verilog simulates
// for the Verilog source over random input sequences, with and without
// -compact.

#include "support/dot_picture.h"
#include "support/icarus_oracle.h"
#include "support/run_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using netfold_test::find_program;
using netfold_test::make_temporary_directory;
using netfold_test::read_file;
using netfold_test::route_result;
using netfold_test::run_verilog_route;
using netfold_test::write_file;

namespace {

// Runs Verilog designs through synthesis, netfold and Icarus Verilog, and fails when the automaton
// and the simulation disagree. run_verilog_route does the whole route and returns one
// route_result, which expect_agreement checks step by step: exit codes first, then the ports, then
// the disagreement text. Three parameterized suites cross a list of designs with the default and
// compact modes; the third also compares register names in the table and the picture. A last suite
// tests the comparison itself with hand-written tables, some of them wrong on purpose. Every test
// first asks missing_tools and skips when a program it names is absent.
const std::string project = std::string(NETFOLD_TEST_DATA) + "/../..";
const std::string designs = std::string(NETFOLD_TEST_DATA) + "/verilog";

struct verilog_design {
  const char* name;
  std::vector<std::string> sources;
  // An active-low reset carries a leading "!", as in "!rst_n".
  std::string reset;  ///< the design's reset as netfold's -reset takes it, "" when it has none
  bool in_one_file = false;  ///< the sources joined into one file before the route
};

// GoogleTest finds this overload through the namespace of its argument, so it must stay beside the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const verilog_design& design, std::ostream* out) { *out << design.name; }

const std::vector<std::string> default_mode = {};
// mode_name tells the modes apart only by whether the list is empty. A second non-empty mode would
// also be called Compact, and GoogleTest refuses two cases of one suite with the same name.
const std::vector<std::string> compact_mode = {"-compact"};

std::string mode_name(const std::vector<std::string>& mode) { return mode.empty() ? "Default" : "Compact"; }

// Returns the message for the first tool not found, or "" when all three are there. It returns
// text instead of skipping because GTEST_SKIP leaves only the function it stands in, so the test
// body must do the skipping.
std::string missing_tools() {
  for (const char* tool : {"yosys", "iverilog", "vvp"})
    if (find_program({tool}).empty()) return std::string(tool) + " is not installed (scripts/install-deps installs it)";
  return "";
}

// The sources of a design copied into one file, as a user may keep it.
std::string in_one_file(const std::vector<std::string>& sources) {
  std::string text;
  // Nothing is put between two sources, so each file must end with a newline: a last line holding
  // a // comment would otherwise swallow the first line of the next file.
  for (const std::string& source : sources) text += read_file(source);
  const std::string path = make_temporary_directory() + "/design.v";
  write_file(path, text);
  return path;
}

std::vector<std::string> sources_of(const verilog_design& design) {
  if (!design.in_one_file) return design.sources;
  return {in_one_file(design.sources)};
}

// A failed ASSERT leaves this function but not the test that called it, so the caller's later
// checks still run. Synthesis is checked before netfold, since netfold works on what synthesis
// wrote and its own failure would hide the cause.
void expect_agreement(const route_result& result) {
  ASSERT_EQ(result.synthesis.exit_code, 0) << result.synthesis.err;
  ASSERT_EQ(result.netfold.exit_code, 0) << result.netfold.err.substr(0, 2000);
  // The check goes by the name clk, so a design added to these lists must call its clock clk for
  // it to mean anything.
  const auto& inputs = result.ports.inputs;
  EXPECT_EQ(std::find(inputs.begin(), inputs.end(), "clk"), inputs.end()) << "the clock is not an input";
  EXPECT_EQ(result.disagreement, "");
}

const std::vector<verilog_design> designs_with_initial_values = {
    {"Counter", {project + "/examples/counter.v"}, "reset"},
    {"PatternDetector", {designs + "/detector.v"}, ""},
    {"TwoModulesInTwoFiles", {designs + "/two_files/tally.v", designs + "/two_files/step_counter.v"}, ""},
    {"TwoModulesInOneFile", {designs + "/two_files/tally.v", designs + "/two_files/step_counter.v"}, "", true},
};

// Reset only: the lead-in cycle asserts the reset, and the automaton starts
// in the state it leads to.
const std::vector<verilog_design> designs_with_a_reset = {
    {"ActiveHighReset", {designs + "/handshake.v"}, "reset"},
    {"ActiveLowResetInSystemVerilog", {designs + "/crossing.sv"}, "!rst_n"},
    {"TwoModulesOfTheReadme", {project + "/examples/blinker.v", project + "/examples/prescaler.v"}, "reset"},
};

using design_and_mode = std::tuple<verilog_design, std::vector<std::string>>;

// Joins the design and the mode, as in CounterDefault and CounterCompact. GoogleTest accepts only
// letters, digits and underscores here, so a design's name must hold no space or dash.
std::string case_name(const testing::TestParamInfo<design_and_mode>& info) {
  return std::string(std::get<0>(info.param).name) + mode_name(std::get<1>(info.param));
}

class DesignWithInitialValues : public testing::TestWithParam<design_and_mode> {};
class DesignWithAReset : public testing::TestWithParam<design_and_mode> {};

}  // namespace

TEST_P(DesignWithInitialValues, AgreesWithIcarusOverRandomSequences) {
  if (const std::string missing = missing_tools(); !missing.empty()) GTEST_SKIP() << missing;
  const auto& [design, mode] = GetParam();
  // The reset goes to the route as an argument of its own, not as -reset among netfold's options:
  // these designs start from their initial values. The other design suites do the opposite.
  expect_agreement(run_verilog_route(sources_of(design), mode, design.reset));
}

INSTANTIATE_TEST_SUITE_P(VerilogRoute, DesignWithInitialValues,
                         testing::Combine(testing::ValuesIn(designs_with_initial_values),
                                          testing::Values(default_mode, compact_mode)),
                         case_name);

TEST_P(DesignWithAReset, AgreesWithIcarusFromTheStateTheResetLeadsTo) {
  if (const std::string missing = missing_tools(); !missing.empty()) GTEST_SKIP() << missing;
  const auto& [design, mode] = GetParam();
  std::vector<std::string> options = {"-reset", design.reset};
  options.insert(options.end(), mode.begin(), mode.end());
  const route_result result = run_verilog_route(sources_of(design), options);
  // This must come before expect_agreement, which would report the non-zero exit code as a
  // failure. Only exit code 1 together with this message skips; every other failure of netfold
  // goes on to be reported.
  if (result.netfold.exit_code == 1 && result.netfold.err.find("unknown option") != std::string::npos)
    GTEST_SKIP() << "netfold does not take -reset yet: " << result.netfold.err;
  expect_agreement(result);
}

INSTANTIATE_TEST_SUITE_P(VerilogRoute, DesignWithAReset,
                         testing::Combine(testing::ValuesIn(designs_with_a_reset),
                                          testing::Values(default_mode, compact_mode)),
                         case_name);

namespace {

// Designs whose registers every reset style sets: each register keeps its
// name as written, with its instance path, in the table and the picture.
struct design_with_registers {
  const char* name;
  std::vector<std::string> sources;
  std::string reset;
  // A register of several bits is listed once, under its bare name, when it is shown as a vector.
  // Bits that are shown apart are listed apart, as light[0] and red are.
  std::vector<std::string> registers;  ///< as the table and the picture show them, before "="
};

void PrintTo(const design_with_registers& design, std::ostream* out) { *out << design.name; }

const std::vector<design_with_registers> designs_with_registers = {
    {"SynchronousActiveHigh", {designs + "/handshake.v"}, "reset", {"state"}},
    // light[1] is the output red: the latch has the output's name, as the
    // script says.
    {"SynchronousActiveLow", {designs + "/crossing.sv"}, "!rst_n", {"light[0]", "red"}},
    {"SynchronousInASubmoduleOfAnotherFile",
     {project + "/examples/blinker.v", project + "/examples/prescaler.v"}, "reset", {"light", "divide.n"}},
    {"AsynchronousActiveLowInASubmoduleOfAnotherFile",
     {designs + "/pulse_counter/pulse_counter.v", designs + "/pulse_counter/edge_detector.v"}, "!rst_n",
     {"count", "ed.s1", "ed.s2"}},
    {"AsynchronousActiveHighSettingTo1", {designs + "/alarm.v"}, "rst", {"armed", "hits"}},
    // The outputs keep the register's name, for what the reset shows at once.
    {"AsynchronousOnOutputs", {designs + "/registered_outputs.v"}, "rst", {"phase_reg", "odd_reg"}},
};

// The names before "=" in the pairs of a line "name=value name=value".
std::vector<std::string> pair_names(const std::string& pairs) {
  std::vector<std::string> names;
  std::istringstream words(pairs);
  // Cuts at the last "=", so a name that itself holds "=" stays whole, and drops words without
  // one. For example "light=1 divide.n=3" gives light and divide.n.
  for (std::string word; words >> word;)
    if (const std::size_t equals = word.rfind('='); equals != std::string::npos) names.push_back(word.substr(0, equals));
  return names;
}

std::vector<std::string> table_register_names(const std::string& table) {
  std::istringstream lines(table);
  // The prefix "# state 0: " is 11 characters long, hence substr(11); the two must change
  // together. Only the first such line counts. Without one the result is empty, which no design's
  // list matches, so the test fails.
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("# state 0: ", 0) == 0) return pair_names(line.substr(11));
  return {};
}

std::vector<std::string> picture_register_names(const std::string& dot) {
  const netfold_test::picture read = netfold_test::read_picture(dot);
  std::vector<std::string> names;
  // The first entry of node_lines is taken as the initial state, so the picture must have at least
  // one node. The pairs may be spread over several lines of that node, and all of them are
  // gathered.
  for (const std::string& line : read.node_lines.begin()->second) {
    const std::vector<std::string> found = pair_names(line);
    names.insert(names.end(), found.begin(), found.end());
  }
  return names;
}

// The width in pixels of the picture as dot -Tpng draws it, read from the
// PNG header; -1 when dot fails.
long png_width(const std::string& dot_text) {
  const std::string directory = make_temporary_directory();
  write_file(directory + "/p.dot", dot_text);
  if (netfold_test::run_process({"dot", "-Tpng", "p.dot", "-o", "p.png"}, directory).exit_code != 0) return -1;
  const std::string png = read_file(directory + "/p.png");
  if (png.size() < 24) return -1;
  long width = 0;
  // The width is a big-endian number in bytes 16 to 19, after the 8-byte signature and the length
  // and type of the first chunk. Bytes 0, 0, 9, 196 give 9 * 256 + 196 = 2500. The cast keeps
  // bytes from 128 up positive where char is signed.
  for (int b = 16; b < 20; ++b) width = width * 256 + static_cast<unsigned char>(png[b]);
  return width;
}

void expect_names(const std::vector<std::string>& shown, const std::vector<std::string>& expected,
                  const std::string& where) {
  // Sorts copies, so the order in which registers are shown does not matter, but a missing, extra
  // or repeated name does.
  std::vector<std::string> sorted_shown = shown, sorted_expected = expected;
  std::sort(sorted_shown.begin(), sorted_shown.end());
  std::sort(sorted_expected.begin(), sorted_expected.end());
  EXPECT_EQ(sorted_shown, sorted_expected) << where;
}

using registers_and_mode = std::tuple<design_with_registers, std::vector<std::string>>;

class DesignWithRegisters : public testing::TestWithParam<registers_and_mode> {};

}  // namespace

TEST_P(DesignWithRegisters, KeepsEveryRegistersNameAndAgreesWithIcarus) {
  if (const std::string missing = missing_tools(); !missing.empty()) GTEST_SKIP() << missing;
  const auto& [design, mode] = GetParam();
  std::vector<std::string> options = {"-reset", design.reset};
  options.insert(options.end(), mode.begin(), mode.end());
  const route_result result = run_verilog_route(design.sources, options);
  expect_agreement(result);
  // Yosys gives names beginning with $abc$ to what its ABC step makes up; none may reach the user
  // in the messages.
  EXPECT_EQ(result.synthesis.err.find("$abc$"), std::string::npos) << result.synthesis.err;
  expect_names(table_register_names(result.table), design.registers, "the table's state lines");
  expect_names(picture_register_names(result.picture), design.registers, "the picture's initial state");
  // Graphviz is optional: without dot only the width goes unchecked. The lower bound is needed
  // because png_width returns -1 on failure, which the upper bound alone would accept.
  if (!find_program({"dot"}).empty()) {
    const long width = png_width(result.picture);
    EXPECT_GT(width, 0);
    EXPECT_LE(width, 2500) << "pixels";
  }
}

INSTANTIATE_TEST_SUITE_P(VerilogRoute, DesignWithRegisters,
                         testing::Combine(testing::ValuesIn(designs_with_registers),
                                          testing::Values(default_mode, compact_mode)),
                         [](const testing::TestParamInfo<registers_and_mode>& info) {
                           // case_name takes the parameters of the other two suites, so the same
                           // naming is written out here for this type.
                           return std::string(std::get<0>(info.param).name) + mode_name(std::get<1>(info.param));
                         });

namespace {

using netfold_test::first_disagreement;
using netfold_test::icarus_outputs;
using netfold_test::input_sequence;
using netfold_test::output_sequence;
using netfold_test::port_names;
using netfold_test::random_input_sequences;
using netfold_test::reset_named;
using netfold_test::with_reset_cycle_first;

// A toggle whose output is its state exclusive-or its input: an output that
// the input changes within the cycle, which the oracle must sample after
// the input settles and before the edge.
struct oracle_case {
  const char* name;
  const char* source;
  std::string reset;  ///< asserted in a first cycle that the table's reset state follows, "" for none
  const char* table;
  bool agrees;
};

const char* const toggle_with_initial_value = R"(module toggle(input wire clk, input wire t, output wire z);
  reg q;
  initial q = 1'b0;
  always @(posedge clk) if (t) q <= !q;
  assign z = q ^ t;
endmodule
)";

// Without an initial value q is unknown in the simulation until a clock edge with reset at 1, so
// outputs can be compared only after a reset cycle.
const char* const toggle_with_reset = R"(module toggle(input wire clk, input wire reset, input wire t, output wire z);
  reg q;
  always @(posedge clk) if (reset) q <= 1'b0; else if (t) q <= !q;
  assign z = q ^ t;
endmodule
)";

// A row reads input, state, next state, output. With t = 1 in state 0 the toggle goes to state 1
// and emits 0 ^ 1 = 1, hence "1 0 1 1". OutputsOfTheNextState has "1 0 1 0" instead, from 1 ^ 1 =
// 0: what a sample taken after the edge would show. TheWrongResetState differs from the table
// before it only in its .r line.
const oracle_case oracle_cases[] = {
    {"TheTableOfTheToggle", toggle_with_initial_value, "",
     ".i 1\n.o 1\n.s 2\n.r 0\n0 0 0 0\n1 0 1 1\n0 1 1 1\n1 1 0 0\n.e\n", true},
    {"AnOutputFlippedInOneRow", toggle_with_initial_value, "",
     ".i 1\n.o 1\n.s 2\n.r 0\n0 0 0 0\n1 0 1 1\n0 1 1 1\n1 1 0 1\n.e\n", false},
    {"OutputsOfTheNextState", toggle_with_initial_value, "",
     ".i 1\n.o 1\n.s 2\n.r 0\n0 0 0 0\n1 0 1 0\n0 1 1 1\n1 1 0 1\n.e\n", false},
    {"TheTableFromTheResetState", toggle_with_reset, "reset",
     ".i 2\n.o 1\n.s 2\n.r 0\n10 0 0 0\n11 0 0 1\n00 0 0 0\n01 0 1 1\n10 1 0 1\n11 1 0 0\n00 1 1 1\n01 1 0 0\n.e\n", true},
    {"TheWrongResetState", toggle_with_reset, "reset",
     ".i 2\n.o 1\n.s 2\n.r 1\n10 0 0 0\n11 0 0 1\n00 0 0 0\n01 0 1 1\n10 1 0 1\n11 1 0 0\n00 1 1 1\n01 1 0 0\n.e\n", false},
};

void PrintTo(const oracle_case& test, std::ostream* out) { *out << test.name; }

class IcarusOracle : public testing::TestWithParam<oracle_case> {};

}  // namespace

TEST_P(IcarusOracle, FindsWhereAHandWrittenTableDiffersFromTheSimulation) {
  if (const std::string missing = missing_tools(); !missing.empty()) GTEST_SKIP() << missing;
  const oracle_case& test = GetParam();
  const std::string directory = make_temporary_directory();
  write_file(directory + "/toggle.v", test.source);
  // The order of the names is the order of the input columns in the table: "10" means reset at 1
  // and t at 0.
  const port_names ports = test.reset.empty() ? port_names{{"t"}, {"z"}} : port_names{{"reset", "t"}, {"z"}};
  const netfold_test::reset_input reset = reset_named(test.reset);
  std::vector<input_sequence> sequences = random_input_sequences(ports.inputs, 10, 20, 7, test.reset.empty() ? nullptr : &reset);
  // The extra cycle brings the simulated toggle to a known state. The last argument of
  // first_disagreement below is 1 for the same reason, and the two must agree: the table starts
  // only after that cycle.
  if (!test.reset.empty()) sequences = with_reset_cycle_first(sequences, ports.inputs, reset, 8);

  std::string error;
  const std::vector<output_sequence> simulated =
      icarus_outputs(directory, {directory + "/toggle.v"}, "toggle", "clk", ports, sequences, error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(simulated.size(), sequences.size());
  const std::string disagreement = first_disagreement(sequences, simulated, test.table, test.reset.empty() ? 0 : 1);
  // A wrong table must be refused for its outputs. Looking for this text keeps a message about
  // something else from passing as the expected disagreement.
  if (test.agrees)
    EXPECT_EQ(disagreement, "");
  else
    EXPECT_NE(disagreement.find("Icarus outputs"), std::string::npos) << disagreement;
}

INSTANTIATE_TEST_SUITE_P(VerilogRoute, IcarusOracle, testing::ValuesIn(oracle_cases),
                         [](const testing::TestParamInfo<oracle_case>& info) { return std::string(info.param.name); });
