// Names as the netlist writes them, whatever their first character, and
// refusals that give their place as "<file>:<line>:", through the whole
// program.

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

// Names that begin with a digit, a dot, a dash, a dollar or consist of
// digits only, as synthesis tools and benchmark sets write them.
const char* const unusual_names[] = {"7b", "3", "35", ".q", "9x_1", "2a.b", "-n", "$0\\q[0:0]", "1_n", "\\top"};

// A netlist that gives `name` one role, and the circuit it means.
struct role {
  // The two functions must describe the same circuit: text gives what the program reads, model
  // what its result is checked against. They are plain function pointers, so the lambdas stored
  // here cannot capture; they get the name as an argument.
  const char* what;
  std::string (*text)(const std::string& name);
  circuit_model (*model)(const std::string& name);
  /// What follows the name in the listing's table of its signals; null for
  /// latches, which the listing does not name.
  const char* listed_as;
};

// The inputs a and `name` come in byte-wise order.
bool name_first(const std::string& name) { return name < "a"; }

// In the models, in holds the inputs, s the current states, next the following states and out the
// outputs. The number that opens a circuit_model is its count of inputs, and the list after it
// holds the initial values of its latches, empty for a circuit without any.
const role roles[] = {
    {"input",
     [](const std::string& n) { return ".model t\n.inputs a " + n + "\n.outputs z\n.names " + n + " a z\n10 1\n.end\n"; },
     [](const std::string& n) {
       // The position of the name among the sorted inputs. "3" sorts before "a" and gets 0, which
       // leaves 1 for a; a name that sorts after "a" would get 1.
       const int name = name_first(n) ? 0 : 1;
       // The row "10 1" asks for the name at 1 and a at 0, hence the negated other input. The
       // position is captured by value because the model is used after this function has returned.
       return circuit_model{2, {}, [name](const bits& in, const bits&, bits&, bits& out) {
                              out = {in[name] & !in[1 - name]};
                            }};
     },
     ": pure\n"},
    {"output", [](const std::string& n) { return ".model t\n.inputs a\n.outputs " + n + "\n.names a " + n + "\n0 1\n.end\n"; },
     [](const std::string&) {
       // The single row "0 1" makes the output the inverse of a.
       return circuit_model{1, {}, [](const bits& in, const bits&, bits&, bits& out) { out = {!in[0]}; }};
     },
     "\n"},
    {"latch output",
     [](const std::string& n) {
       return ".model t\n.inputs a\n.outputs z\n.latch a " + n + " 0\n.names " + n + " a z\n11 1\n.end\n";
     },
     [](const std::string&) {
       // The latch starts at 0 and stores a. The row "11 1" makes the output true when both the
       // stored value and the present a are 1.
       return circuit_model{1, {0}, [](const bits& in, const bits& s, bits& next, bits& out) {
                              next = {in[0]};
                              out = {s[0] & in[0]};
                            }};
     },
     nullptr},
    {"latch input",
     [](const std::string& n) {
       return ".model t\n.inputs a\n.outputs z\n.latch " + n + " q 1\n.names a " + n + "\n0 1\n.names q z\n1 1\n.end\n";
     },
     [](const std::string&) {
       // The latch starts at 1, so the first output is 1 whatever a is; from then on the output is
       // the inverse of a one step earlier.
       return circuit_model{1, {1}, [](const bits& in, const bits& s, bits& next, bits& out) {
                              next = {!in[0]};
                              out = {s[0]};
                            }};
     },
     nullptr},
};

TEST(NamesAsWritten, FoldAsTheirSimulationInEveryRoleAndAreListedWhole) {
  for (const role& r : roles) {
    // Builds a string from each literal, since the role functions take a std::string.
    for (const std::string name : unusual_names) {
      SCOPED_TRACE(std::string(r.what) + " " + name);
      // A new directory for each combination, so that files left by an earlier run cannot stand in
      // for missing output.
      const std::string directory = make_temporary_directory();
      write_file(directory + "/n.blif", r.text(name));
      ProcessResult result = run_process({netfold_path(), "n", "-kiss", "-doc"}, directory);
      // Stops before the output files are read; after a failed run they would tell nothing about
      // the name.
      ASSERT_EQ(result.exit_code, 0) << result.err;
      // The comparison gives the differences as text, so an empty string means that the machine
      // behaves as the model and a failure prints what differs.
      EXPECT_EQ(differences_from_simulation(kiss_lines(read_file(directory + "/n.kiss2")), r.model(name)), "");
      if (r.listed_as) {
        // The blank before the name and the text after it pin down both of its ends, so a
        // shortened "7b" or a longer name that contains it does not match.
        EXPECT_NE(read_file(directory + "/n.doc").find(" " + name + r.listed_as), std::string::npos)
            << read_file(directory + "/n.doc");
      }
      EXPECT_EQ(read_file(directory + "/n.log"), "") << "nothing of a name is skipped";
    }
  }
}

// place may be just the start of the message, as in "4: .gate is not supported". An empty place
// leaves the exit code, the absence of warnings and the missing output file to be checked.
struct refusal_case {
  const char* what;
  std::string text;
  std::vector<std::string> options;
  std::string place;  ///< expected on a line of standard error, after "n.blif:"
};

void PrintTo(const refusal_case& c, std::ostream* os) { *os << c.what; }

const std::string header = ".model t\n.inputs a\n.outputs z\n";

const refusal_case refusal_cases[] = {
    {"an unknown directive", header + ".mlatch dff D=a Q=z clk 0\n.end\n", {},
     "4: .mlatch is not supported: netfold reads a single flat model of .names tables and latches"},
    {"a mapped gate", header + ".gate and2 A=a B=a O=z\n.end\n", {}, "4: .gate is not supported"},
    {"a directive of another tool", header + ".names a z\n1 1\n.attr z keep\n.end\n", {}, "6: .attr is not supported"},
    {"a keyword glued to a name", header + ".names.x a z\n1 1\n.end\n", {}, "4: .names.x is not supported"},
    {"a latch initial value out of range", header + ".latch a z 7\n.end\n", {},
     "4: the initial value 7 of latch z is none of 0, 1, 2 (don't care) and 3 (unknown)"},
    {"a latch line with one name", header + ".latch a\n.names a z\n1 1\n.end\n", {}, "4: a latch line has 1 words"},
    {"a latch line with six words", header + ".latch a z re NIL 0 1\n.end\n", {}, "4: a latch line has 6 words"},
    {"a latch line with no initial value", header + ".latch a z re\n.end\n", {},
     "4: the initial value re of latch z is none of"},
    {"a row with a byte other than a value", header + ".names a z\n1x 1\n.end\n", {},
     "5: the row \"1x 1\" of the table of z is not one word holding a value for each of its 1 inputs"},
    {"a row quoted whole, comment aside", header + ".names a z\n1 1\n0 2 # two\n.end\n", {},
     "6: the row \"0 2\" of the table of z"},
    {"a second table for a signal", header + ".names a z\n1 1\n.names a z\n0 1\n.end\n", {},
     "6: second table for signal z"},
    {"a table of an input", header + ".names a z\n1 1\n.names z a\n1 1\n.end\n", {},
     "6: signal a is an input and cannot be defined by a table"},
    {"a table mixing on and off rows", header + ".names a z\n1 1\n0 0\n.end\n", {},
     "4: the table of z mixes rows with output 0 and rows with output 1"},
    {"an undeclared signal", header + ".names a y z\n11 1\n.end\n", {},
     "4: signal y is used but is not an input, a latch output or the output of a table"},
    {"a signal both input and output", ".model t\n.inputs a\n.outputs a\n.end\n", {},
     "3: signal a is both an input and an output"},
    {"a syntax error", header + ".names a z\n1 1\n", {}, "6: syntax error, unexpected $end"},
    {"a latch of two clocks", ".model t\n.inputs a c d\n.outputs z\n.latch a z re c 0\n.latch a y re d 0\n.end\n", {},
     "5: latch z is clocked by c and latch y by d"},
    {"a NUL byte", std::string(".model t\n.inputs a\0\n.end\n", 20), {}, "2: a NUL byte"},
    {"a compact run through a loop of one table", header + ".names a zq zq\n1- 1\n-1 1\n.names zq z\n1 1\n.end\n",
     {"-compact"}, ""},
};

class LocatedRefusals : public ::testing::TestWithParam<refusal_case> {};

// The run goes through the real program, with the directory of the case as its working directory,
// so the files it reads and writes lie there.
TEST_P(LocatedRefusals, GiveTheirPlaceBeforeAnyWarningAndWriteNothing) {
  const refusal_case& c = GetParam();
  const std::string directory = make_temporary_directory();
  write_file(directory + "/n.blif", c.text);
  std::vector<std::string> arguments = {netfold_path(), "n", "-kiss"};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  ProcessResult result = run_process(arguments, directory);
  EXPECT_EQ(result.exit_code, 1) << result.err;
  if (!c.place.empty()) {
    // The newline in front requires the place to begin a line of its own, after at least one
    // earlier line of standard error.
    EXPECT_NE(result.err.find("\nn.blif:" + c.place), std::string::npos) << result.err;
  }
  // Warnings about a netlist that is then refused would only distract from the refusal, so the
  // word must not occur at all.
  EXPECT_EQ(result.err.find("warning"), std::string::npos) << result.err;
  // A refusal must come before the output is written, so that no partial machine is left behind.
  EXPECT_FALSE(file_exists(directory + "/n.kiss2"));
}

INSTANTIATE_TEST_SUITE_P(Reader, LocatedRefusals, ::testing::ValuesIn(refusal_cases));

TEST(LocatedRefusals, NameTheFileAsTheUserDid) {
  const std::string directory = make_temporary_directory();
  ASSERT_EQ(run_process({"mkdir", "designs"}, directory).exit_code, 0);
  write_file(directory + "/designs/x.blif", header + ".names a z\n1 1\n.names a z\n0 1\n.end\n");
  ProcessResult result = run_process({netfold_path(), "designs/x"}, directory);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("\ndesigns/x.blif:6: second table for signal z\n"), std::string::npos) << result.err;
}

// The rows "1- 1" and "-1 1" define zq as a or zq, so zq depends on itself without a latch in
// between. Both modes must end with code 1 and name zq, although they are run with different
// options.
TEST(LocatedRefusals, ACompactRunNamesTheSignalsOfALoopAsTheDefaultRunDoes) {
  const std::string text = header + ".names a zq zq\n1- 1\n-1 1\n.names zq z\n1 1\n.end\n";
  for (const char* mode : {"-doc", "-compact"}) {
    SCOPED_TRACE(mode);
    const std::string directory = make_temporary_directory();
    write_file(directory + "/n.blif", text);
    ProcessResult result = run_process({netfold_path(), "n", mode}, directory);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("the circuit has a combinational loop through the signals zq:"), std::string::npos)
        << result.err;
  }
}

// The netlist comes through a named pipe that a writer fills once: every
// path, errors included, must read it only once.
TEST(NetlistFromAPipe, EndsWithItsMessageOnEveryError) {
  // The first text has a second .end after a complete model, the second stops inside a row without
  // a newline, and the third gives the reader no byte at all.
  const std::vector<std::pair<const char*, std::string>> texts = {
      {"a syntax error", header + ".names a z\n1 1\n.end\n.end\n"},
      {"a truncated table", header + ".names a z\n1"},
      {"the empty text", ""},
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text.first);
    const std::string directory = make_temporary_directory();
    // The contents wait in an ordinary file; cat copies them into the pipe once the program runs.
    write_file(directory + "/text", text.second);
    ASSERT_EQ(run_process({"mkfifo", "n.blif"}, directory).exit_code, 0);
    // The program's path arrives as $0, so it needs no quoting in the script. A second opening of
    // the pipe would find no writer and wait; timeout then ends the run with a code other than 1
    // and the test fails instead of hanging. The status is saved before wait, which would
    // otherwise replace it with that of cat.
    ProcessResult result = run_process(
        {"sh", "-c", "cat text > n.blif & timeout 20 \"$0\" n -kiss; status=$?; wait; exit $status", netfold_path()},
        directory);
    // Code 1 shows that the program ended with its own refusal and was not stopped by the time
    // limit.
    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_FALSE(file_exists(directory + "/n.kiss2"));
  }
}

}  // namespace
