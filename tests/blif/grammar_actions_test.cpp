/*
 * Runs whole netlists that break a rule through the reader and checks how the run ends. The reader
 * ends the process on a refusal, so a netlist is read in a child process, and its exit code and
 * complete standard error are compared with the case. The cases cover conflicts between inputs,
 * latches and tables, malformed tables, and signals that nothing drives.
 */
#include "blif_reading.h"
#include "support/run_process.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The whole of standard error is compared, so an extra warning or a missing line fails the case,
// not just a changed message.
struct refused_netlist {
  const char* what;
  std::string netlist;
  std::string err;  // the whole of standard error
};

// Failure messages name the case.
void PrintTo(const refused_netlist& c, std::ostream* os) { *os << c.what; }

class RefusedNetlists : public ::testing::TestWithParam<refused_netlist> {};

TEST_P(RefusedNetlists, EndTheRunWithAMessageAndCodeOne) {
  const refused_netlist& c = GetParam();
  // The false argument leaves standard error uncaptured inside the reader's helper; the child ends
  // before that helper could return it, so run_in_child collects it instead.
  netfold_test::ProcessResult result =
      netfold_test::run_in_child([&] { blif_test::read_netlist(c.netlist, 0, false); });
  EXPECT_EQ(result.exit_code, 1) << c.what;
  EXPECT_EQ(result.err, c.err) << c.what;
}

const std::string header = ".model m\n.inputs a b\n.outputs z\n";
// This line comes out before the pre-parse finds anything, so it precedes every refusal below.
const std::string preparse_end = "preparsing file ...\n";

const refused_netlist refused_netlists[] = {
    {"two latches with the same current state",
     header + ".latch a q 0\n.latch b q 1\n.names q z\n1 1\n.end\n",
     preparse_end +
         "PARSING ERROR: several latches have the same output !\n"
         " --> Found Signal(s): {q}\n\n"
         "net.blif:5: a second latch has the output q\n"
         "preparsing of blif file failed ! aborting ...\n"},
    {"a latch whose current state is an input",
     header + ".latch z b 0\n.names a z\n1 1\n.end\n",
     preparse_end +
         "PARSING ERROR: latch outputs are also inputs !\n"
         " --> Found Signal(s): {b}\n\n"
         "net.blif:4: latch output b is also an input\n"
         "preparsing of blif file failed ! aborting ...\n"},
    {"a table for an input",
     header + ".names b a\n1 1\n.names a z\n1 1\n.end\n",
     preparse_end + "error in blif definition: signal a is an input and cannot be defined by a table\n"
                    "net.blif:4: signal a is an input and cannot be defined by a table\n"},
    {"a table for a latch's current state",
     header + ".latch a q 0\n.names b q\n1 1\n.names q z\n1 1\n.end\n",
     preparse_end + "error in blif definition: signal q is a latch output and cannot be defined by a table\n"
                    "net.blif:5: signal q is a latch output and cannot be defined by a table\n"},
    {"a table for an output that is a latch's current state",
     ".model m\n.inputs a\n.outputs q\n.latch a q 0\n.names a q\n1 1\n.end\n",
     preparse_end + "error in blif definition: signal q is a latch output and cannot be defined by a table\n"
                    "net.blif:5: signal q is a latch output and cannot be defined by a table\n"},
    {"a second table for one signal",
     header + ".names a z\n1 1\n.names b z\n1 1\n.end\n",
     preparse_end + "error in blif definition: second table for signal z\nnet.blif:6: second table for signal z\n"},
    {"a table mixing rows with output 0 and 1",
     header + ".names a b z\n11 1\n00 0\n.end\n",
     preparse_end + "error in blif definition: the table of z mixes rows with output 0 and rows with output 1\n"
                    "net.blif:4: the table of z mixes rows with output 0 and rows with output 1\n"},
    {"a row longer than its names",
     header + ".names a z\n1 1 1\n.end\n",
     preparse_end + "error in blif definition: line 5: the row \"1 1 1\" of the table of z is not one word holding a "
                    "value for each of its 1 inputs, then the output 0 or 1\n"
                    "net.blif:5: the row \"1 1 1\" of the table of z is not one word holding a value for each of its "
                    "1 inputs, then the output 0 or 1\n"},
    {"a table over a signal nothing drives",
     header + ".names a w\n1 1\n.names w v z\n11 1\n.end\n",
     preparse_end + "error in blif definition: line 6: signal v is used but is not an input, a latch output or the output of a table\n"
                    "net.blif:6: signal v is used but is not an input, a latch output or the output of a table\n"},
    {"a latch fed by a signal nothing drives",
     header + ".latch d q 0\n.names q z\n1 1\n.end\n",
     preparse_end + "error in blif definition: line 4: signal d is used but is not an input, a latch output or the output of a table\n"
                    "net.blif:4: signal d is used but is not an input, a latch output or the output of a table\n"},
};

INSTANTIATE_TEST_SUITE_P(Reader, RefusedNetlists, ::testing::ValuesIn(refused_netlists));

}  // namespace
