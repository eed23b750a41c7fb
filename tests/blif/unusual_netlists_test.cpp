// Malformed netlists and legal but unusual ones, through the whole program.
// A refused netlist ends with code 1, a message naming the place and no
// output file. The state table of an accepted one is checked against a
// simulation of the circuit its text means, written here.

#include "support/kiss_simulation.h"
#include "support/kiss_table.h"
#include "support/run_process.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using netfold_test::file_exists;
using netfold_test::make_temporary_directory;
using netfold_test::netfold_path;
using netfold_test::ProcessResult;
using netfold_test::read_file;
using netfold_test::run_process;
using netfold_test::write_file;
using netfold_test::column_holds;
using netfold_test::kiss_line;
using netfold_test::kiss_lines;

namespace {

using netfold_test::bits;
using netfold_test::circuit_model;
using netfold_test::differences_from_simulation;

// A netlist, how the program must end on it and what it must say. Exit code 0 sends the test on to
// compare the state table with the model. An accepted netlist may list messages too, as the one
// with the undriven output does for its warning.
struct netlist_case {
  const char* what;
  std::string text;
  int exit_code;
  std::vector<std::string> messages;  ///< fragments of standard error
  circuit_model model;                ///< for accepted netlists
};

void PrintTo(const netlist_case& c, std::ostream* os) { *os << c.what; }

const std::string header = ".model t\n.inputs a b\n.outputs z\n";

// Text that holds NUL bytes.
template <std::size_t length>
std::string bytes(const char (&text)[length]) {
  // The array length counts the terminating zero, hence length - 1. A string built from the bare
  // pointer would stop at the first NUL byte and lose the rest of the netlist.
  return std::string(text, length - 1);
}

// Fills the model of refused netlists. Its function is null, so it must not reach the simulation;
// the test returns before that for a nonzero exit code.
const circuit_model no_model{0, {}, nullptr};

// A model gives the number of inputs, the initial latch values and a function from inputs and
// state to next state and outputs. A table that reads its own output is refused even where an
// input alone would settle the value: n = n | a is 1 whenever a is 1. In the loop through two
// tables x = a & y and y = !x; n reads y without being on the loop, so the message names x and y
// alone. With w undriven and 0, z = a | w is just a.
const netlist_case netlist_cases[] = {
    {"comments after rows and at the end of header and table lines",
     ".model t # the model\n.inputs a b # two inputs\n.outputs z # one output\n.names a b z # and\n11 1 # both\n.end\n",
     0, {}, {2, {}, [](const bits& in, const bits&, bits&, bits& out) { out = {in[0] & in[1]}; }}},
    {"lines of blanks anywhere",
     "\n \t\f\v\n.model t\n \n.inputs a b\n\t\n.outputs z\n\f\n.names a b z\n\v\n11 1\n  \n01 1\n \n.end\n \n",
     0, {}, {2, {}, [](const bits& in, const bits&, bits&, bits& out) { out = {in[1]}; }}},
    {"several .inputs and .outputs lines, outputs first, empty lists",
     ".model t\n.outputs z\n.inputs\n.inputs a\n.outputs\n.outputs y\n.inputs b\n"
     ".names a b z\n1- 1\n-1 1\n.names a b y\n11 0\n.end\n",
     0, {}, {2, {}, [](const bits& in, const bits&, bits&, bits& out) {
       // The row "11 0" lists where y is 0, so y is 1 for the other three input vectors. The
       // outputs are given as y, then z, although the netlist declares z first.
       out = {!(in[0] & in[1]), in[0] | in[1]};
     }}},
    {"a byte-order mark at the start", "\xEF\xBB\xBF.model t\n.inputs a\n.outputs z\n.names a z\n0 1\n.end\n", 0, {},
     {1, {}, [](const bits& in, const bits&, bits&, bits& out) { out = {!in[0]}; }}},
    {"comments on a latch line and inside a table",
     ".model t\n.inputs a\n.outputs z\n.latch n s 1 # starts at 1\n.names a s n\n# a or s\n10 1 # a\n01 1\n"
     ".names s a z\n10 1\n.end\n",
     0, {}, {1, {1}, [](const bits& in, const bits& s, bits& next, bits& out) {
       // The rows 10 and 01 over a and s, with the comment line before them ignored, make n the
       // exclusive or of the two.
       next = {in[0] ^ s[0]};
       // This table lists s before a, so its row 10 means s = 1 and a = 0.
       out = {s[0] & !in[0]};
     }}},
    {"an output that nothing drives is 0, for the tables that read it too",
     ".model t\n.inputs a\n.outputs w z\n.names a w z\n1- 1\n-1 1\n.end\n", 0,
     {"warning: output w is driven by nothing, it is the constant 0"},
     {1, {}, [](const bits& in, const bits&, bits&, bits& out) { out = {0, in[0]}; }}},

    {"a table input that nothing declares", ".model t\n.inputs a\n.outputs z\n.names a y z\n11 1\n.end\n", 1,
     {"line 4: signal y is used but is not an input, a latch output or the output of a table"}, no_model},
    {"a latch input that nothing declares", ".model t\n.inputs a\n.outputs z\n.latch n s 0\n.names s z\n1 1\n.end\n",
     1, {"line 4: signal n is used but"}, no_model},
    {"a row shorter than the table's inputs", ".model t\n.inputs a b c\n.outputs z\n.names a b c z\n11 0\n.end\n", 1,
     {"line 5: the row \"11 0\" of the table of z is not one word holding a value for each of its 3 inputs"},
     no_model},
    {"a row without output value", header + ".names a b z\n11\n.end\n", 1, {"line 5: the row \"11\" of the table of z"},
     no_model},
    {"a row whose output is a don't care", header + ".names a b z\n11 -\n.end\n", 1, {"line 5: the row \"11 -\""},
     no_model},
    {"a row whose inputs are split", header + ".names a b z\n00 1\n1 1 1\n.end\n", 1, {"line 6: the row \"1 1 1\""},
     no_model},
    {"a constant row with an input part", header + ".names z\n1 1\n.end\n", 1,
     {"the row \"1 1\" of the table of z is not the output 0 or 1 alone"}, no_model},
    {"a table fed by its own output, feeding a latch",
     ".model t\n.inputs a\n.outputs z\n.latch n s 0\n.names n a n\n1- 1\n-1 1\n.names s z\n1 1\n.end\n", 1,
     {"the circuit has a combinational loop through the signals n:"}, no_model},
    {"an output that tests itself", ".model t\n.inputs a\n.outputs z\n.names z a z\n1- 1\n-1 1\n.end\n", 1,
     {"combinational loop through the signals z:"}, no_model},
    {"a loop through two tables",
     ".model t\n.inputs a\n.outputs z\n.latch n s 0\n.names x a y\n11 1\n.names y x\n0 1\n.names y s n\n11 1\n"
     ".names s z\n1 1\n.end\n",
     1, {"ERROR IN EVALUATION", "and I don't know how to evaluate it!\n", "loop through the signals x, y:"},
     no_model},
    {"a NUL byte in a name", bytes(".model t\n.inputs a\n.outputs z\n.names a z\0x\n1 1\n.end\n"), 1,
     {"line 4: a NUL byte, the file is binary"}, no_model},
    {"a NUL byte in a comment", bytes(".model t\n# \0\n.end\n"), 1, {"line 2: a NUL byte"}, no_model},
};

class UnusualNetlists : public ::testing::TestWithParam<netlist_case> {};

TEST_P(UnusualNetlists, AreRefusedWithTheirPlaceOrFoldedAsTheirSimulation) {
  const netlist_case& c = GetParam();
  const std::string directory = make_temporary_directory();
  write_file(directory + "/n.blif", c.text);
  // The program is given the name without .blif and writes its state table beside the netlist as
  // n.kiss2.
  ProcessResult result = run_process({netfold_path(), "n", "-kiss"}, directory);
  // A wrong exit code stops the test here, so a netlist refused by mistake is reported with its
  // error text and not as a missing table.
  ASSERT_EQ(result.exit_code, c.exit_code) << result.err;
  for (const std::string& message : c.messages) EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
  if (c.exit_code != 0) {
    EXPECT_FALSE(file_exists(directory + "/n.kiss2"));
    return;
  }
  const std::string table = read_file(directory + "/n.kiss2");
  ASSERT_FALSE(table.empty());
  // The helper describes the differences it finds as text, so an empty string means that table and
  // simulation agree.
  EXPECT_EQ(differences_from_simulation(kiss_lines(table), c.model), "") << table;
}

INSTANTIATE_TEST_SUITE_P(Reader, UnusualNetlists, ::testing::ValuesIn(netlist_cases));

}  // namespace
