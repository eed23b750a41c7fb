// scripts/verilog-to-blif as a user runs it: its arguments, its refusals,
// Yosys's messages passed on, and the netlist it writes for netfold.

#include "support/abc_equivalence.h"
#include "support/run_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using netfold_test::find_program;
using netfold_test::make_temporary_directory;
using netfold_test::names_in;
using netfold_test::ProcessResult;
using netfold_test::read_file;
using netfold_test::run_process;
using netfold_test::write_file;

namespace {

// Runs the script under bash in a folder of the test's own and judges it from outside, by exit
// code, messages, the files left in the folder and the text of the netlist. The fixture
// VerilogToBlif owns that folder and gives each test the means to add sources, run the script and
// read back what it wrote. RefusedCall builds on it for a table of calls that must fail and leave
// the folder as it was. Small readers of the BLIF text reduce a netlist to its initial values,
// latch names or aliases. The folder lasts for a whole test, so files from one run are still there
// for the next.
const std::string project = std::string(NETFOLD_TEST_DATA) + "/../..";
const std::string designs = std::string(NETFOLD_TEST_DATA) + "/verilog";

ProcessResult verilog_to_blif(const std::vector<std::string>& arguments, const std::string& directory) {
  std::vector<std::string> command = {"bash", project + "/scripts/verilog-to-blif"};
  // Each argument stays an element of its own and is not joined into a command line, which the
  // tests with spaces and semicolons in names depend on.
  command.insert(command.end(), arguments.begin(), arguments.end());
  return run_process(command, directory);
}

// Runs in a fresh folder, with the sources copied in, so that relative
// names appear in the messages.
class VerilogToBlif : public testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so the tests built on this fixture need no
  // check of their own for Yosys.
  void SetUp() override {
    if (find_program({"yosys"}).empty()) GTEST_SKIP() << "yosys is not installed (scripts/install-deps installs it)";
  }
  ProcessResult run(const std::vector<std::string>& arguments) { return verilog_to_blif(arguments, directory); }
  void add(const std::string& name, const std::string& text) { write_file(directory + "/" + name, text); }
  std::string written(const std::string& name) { return read_file(directory + "/" + name); }

  // GoogleTest builds a new fixture object for each test, so tests share no files. It is also the
  // script's working folder, where outputs given by a bare name land.
  const std::string directory = make_temporary_directory();
};

// The initial values of the latches, in the order of their lines.
std::string latch_initial_values(const std::string& netlist) {
  std::istringstream in(netlist);
  std::string values;
  // The initial value is the last field of a .latch line and a single digit, so the last character
  // is enough: ".latch n q re clk 2" adds "2". The result has one digit per latch.
  for (std::string line; std::getline(in, line);)
    if (line.rfind(".latch ", 0) == 0) values += line.back();
  return values;
}

// The names driven by a table that copies one signal (".names a b" then
// "1 1") and that are not outputs: the aliases flattening leaves behind.
std::vector<std::string> internal_aliases(const std::string& netlist) {
  std::istringstream in(netlist);
  std::set<std::string> outputs;
  std::vector<std::string> aliases, header;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string word; words >> word;) fields.push_back(word);
    if (!fields.empty() && fields[0] == ".outputs") outputs.insert(fields.begin() + 1, fields.end());
    // A copy needs both the row "1 1" and a header of three fields, .names with one input and one
    // output. An inverter has the row "0 1", and a table of two inputs has rows such as "11 1", so
    // neither counts. The outputs must be known by now, which holds because .outputs comes before
    // the tables.
    if (line == "1 1" && header.size() == 3 && outputs.count(header[2]) == 0) aliases.push_back(header[2]);
    // Rows do not begin with a dot, so header keeps the last directive until the next one and
    // tells which table a row belongs to.
    if (!fields.empty() && fields[0][0] == '.') header = fields;
  }
  return aliases;
}

// Neither module instantiates the other, so the top cannot be deduced and a successful call must
// name it. The two differ in their logic as well as their names: one copies its input, the other
// inverts it.
const char* const two_tops = R"(module first(input wire clk, input wire a, output reg q);
  initial q = 1'b0;
  always @(posedge clk) q <= a;
endmodule
module second(input wire clk, input wire b, output reg r);
  initial r = 1'b0;
  always @(posedge clk) r <= !b;
endmodule
)";

// The width comes from an included header, the initial value from a macro.
const char* const configured_counter = R"(`include "width.vh"
module configured(input wire clk, output reg [`WIDTH-1:0] q);
  initial q = `START;
  always @(posedge clk) q <= q + 1'b1;
endmodule
)";

struct refused_call {
  const char* name;
  std::vector<std::string> arguments;
  // In these cases 2 stands for a command line that cannot be made sense of, such as an unknown
  // option or a second output, and 1 for one that reads well but names something unusable.
  int exit_code;
  // A part of standard error, not the whole of it.
  const char* message;
  std::vector<std::string> folders = {};  // made beside a.v before the call
};

void PrintTo(const refused_call& call, std::ostream* out) { *out << call.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one VerilogToBlif already has.
class RefusedCall : public VerilogToBlif, public testing::WithParamInterface<refused_call> {};

// Words are sorted by their form: one ending in .v is a source, one ending in .blif the output,
// and a bare one the top module. So "tally" alone leaves no source, and "one.blif" followed by -o
// gives two outputs.
const refused_call refused_calls[] = {
    {"NoSource", {"tally"}, 2, "no Verilog source"},
    {"UnknownOption", {"-x", "a.v"}, 2, "unknown option -x"},
    {"OptionWithoutItsValue", {"a.v", "-top"}, 2, "-top needs a value"},
    {"TwoOutputs", {"a.v", "one.blif", "-o", "two.blif"}, 2, "the output given twice"},
    {"TwoTopNames", {"a.v", "first", "second"}, 2, "the top module given twice"},
    {"TopWithASemicolon", {"a.v", "first; shell"}, 1, "is not the name of a Verilog module"},
    {"TopWithASpaceAfterMinusTop", {"a.v", "-top", "first tee"}, 1, "is not the name of a Verilog module"},
    {"MacroNameWithASemicolon", {"a.v", "-D", "A;B=1"}, 1, "'A;B' is not the name of a macro"},
    {"MissingFile", {"missing.v"}, 1, "cannot read missing.v"},
    {"MissingIncludeFolder", {"a.v", "-I", "nowhere"}, 1, "no folder nowhere"},
    {"SourceBeginningWithADash", {"-a.v"}, 2, "unknown option -a.v (a file whose name begins with - goes after --)"},
    {"OutputIsAFolder", {"a.v", "-top", "first", "-o", "adir"}, 1, "the output adir is a folder", {"adir"}},
    {"DefaultOutputIsAFolder", {"a.v", "-top", "first"}, 1, "the output first.blif is a folder", {"first.blif"}},
    {"OutputIsTheSource", {"a.v", "-top", "first", "-o", "a.v"}, 1, "the output a.v is the source a.v"},
    {"OutputIsTheSourceNamedOtherwise", {"a.v", "-top", "first", "-o", "adir/../a.v"}, 1,
     "the output adir/../a.v is the source a.v", {"adir"}},
    {"OutputInAMissingFolder", {"a.v", "-top", "first", "-o", "nowhere/x.blif"}, 1,
     "no folder nowhere for the output nowhere/x.blif"},
};

}  // namespace

TEST_F(VerilogToBlif, HelpShowsTheUsageAndAnExampleAndWritesNothing) {
  for (const char* option : {"--help", "-h"}) {
    const ProcessResult help = run({option});
    EXPECT_EQ(help.exit_code, 0) << option;
    // rfind from position 0 finds the text only at the very start, so the usage line must come
    // first, on standard output.
    EXPECT_EQ(help.out.rfind("usage: verilog-to-blif [options] FILE... [TOP] [OUT.blif]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("Example"), std::string::npos) << help.out;
    for (const char* documented : {"-top NAME", "-o OUT", "-I DIR", "-D NAME[=VALUE]", "-sv"})
      EXPECT_NE(help.out.find(documented), std::string::npos) << documented;
  }
  EXPECT_TRUE(names_in(directory).empty());
}

TEST_P(RefusedCall, SaysWhyAndWritesNothing) {
  add("a.v", two_tops);
  const refused_call& call = GetParam();
  for (const std::string& folder : call.folders) run_process({"mkdir", folder}, directory);
  const ProcessResult refused = run(call.arguments);
  EXPECT_EQ(refused.exit_code, call.exit_code) << refused.err;
  EXPECT_NE(refused.err.find(call.message), std::string::npos) << refused.err;
  // Yosys marks its own errors with this word, so its absence tells the script's refusals from
  // those of Yosys.
  EXPECT_EQ(refused.err.find("ERROR"), std::string::npos) << "refused before Yosys runs: " << refused.err;
  std::vector<std::string> names = {"a.v"};
  // The comparison is ordered, and a.v comes before both adir and first.blif. A case with a folder
  // that sorts earlier would need the list in another order.
  names.insert(names.end(), call.folders.begin(), call.folders.end());
  EXPECT_EQ(names_in(directory), names);
  // The source must keep its text even when it is also named as the output.
  EXPECT_EQ(written("a.v"), two_tops);
  // An output that names a folder must not end up as a file inside it.
  for (const std::string& folder : call.folders) EXPECT_EQ(names_in(directory + "/" + folder), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(VerilogToBlif, RefusedCall, testing::ValuesIn(refused_calls),
                         [](const testing::TestParamInfo<refused_call>& info) { return std::string(info.param.name); });

// After "--" a source may begin with "-", and so may the output.
TEST_F(VerilogToBlif, ADoubleDashEndsTheOptionsSoThatAFileMayBeginWithADash) {
  struct {
    std::vector<std::string> arguments;
    const char* output;
  } const cases[] = {
      {{"--", "-a.v"}, "first.blif"},
      {{"-o", "out.blif", "--", "-a.v"}, "out.blif"},
      {{"--", "-a.v", "-out.blif"}, "-out.blif"},
  };
  add("-a.v", "module first(input wire clk, input wire a, output reg q);\n  initial q = 1'b0;\n"
              "  always @(posedge clk) q <= a;\nendmodule\n");
  for (const auto& call : cases) {
    const ProcessResult synthesis = run(call.arguments);
    ASSERT_EQ(synthesis.exit_code, 0) << call.output << "\n" << synthesis.err;
    EXPECT_NE(written(call.output).find(".model first\n"), std::string::npos) << call.output;
    EXPECT_EQ(names_in(directory), (std::vector<std::string>{"-a.v", call.output})) << call.output;
    // The three cases share one folder; without this the next listing would also show this output.
    std::remove((directory + "/" + call.output).c_str());
  }
}

TEST_F(VerilogToBlif, ASyntaxErrorIsReportedWithTheFileAndLineAsGiven) {
  run_process({"mkdir", "src"}, directory);
  add("src/bad.v", "module bad(input wire a, output wire b);\n  assign b = a\nendmodule\n");
  const ProcessResult failed = run({"src/bad.v", "bad"});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_NE(failed.err.find("src/bad.v:3: ERROR: syntax error"), std::string::npos) << failed.err;
  // A failed synthesis must leave no netlist behind that could be taken for a good one.
  EXPECT_FALSE(netfold_test::file_exists(directory + "/bad.blif"));
}

TEST_F(VerilogToBlif, TwoModulesThatNoneInstantiatesAreBothNamedAndNoneIsChosen) {
  add("two.v", two_tops);
  const ProcessResult refused = run({"two.v"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("(first second)"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("-top NAME"), std::string::npos) << refused.err;
  EXPECT_EQ(names_in(directory), std::vector<std::string>{"two.v"});

  // The same file passes once the top is named, so the refusal above came from the choice alone.
  // With no output given, the netlist is named after the top.
  EXPECT_EQ(run({"two.v", "-top", "second"}).exit_code, 0);
  EXPECT_NE(written("second.blif").find(".model second\n"), std::string::npos);
}

TEST_F(VerilogToBlif, TodaysThreeArgumentFormWritesTheNetlistItAlwaysWrote) {
  const ProcessResult synthesis = run({project + "/examples/counter.v", "counter", "out.blif"});
  ASSERT_EQ(synthesis.exit_code, 0) << synthesis.err;
  // The whole text is compared, so a change in the order or the names of the netlist fails here
  // even if the logic is the same.
  EXPECT_EQ(written("out.blif"), read_file(std::string(NETFOLD_TEST_DATA) + "/yosys/counter.blif"));
  EXPECT_EQ(names_in(directory), std::vector<std::string>{"out.blif"});
}

TEST_F(VerilogToBlif, TwoFilesGiveTheTopFoundAutomaticallyInOneFlatModel) {
  const ProcessResult synthesis =
      run({designs + "/two_files/step_counter.v", designs + "/two_files/tally.v"});
  ASSERT_EQ(synthesis.exit_code, 0) << synthesis.err;
  const std::string netlist = written("tally.blif");
  EXPECT_NE(netlist.find(".model tally\n"), std::string::npos);
  EXPECT_EQ(netlist.find(".subckt"), std::string::npos);
  // The inner search gives the first .model and the outer one starts a character later, so it
  // finds only a second model. The check above has made sure that there is a first.
  EXPECT_EQ(netlist.find(".model", netlist.find(".model") + 1), std::string::npos);
}

TEST_F(VerilogToBlif, NetlistsKeepNoAliasBetweenWiresAndTheClockOnlyOnLatches) {
  const std::vector<std::string> designs_to_check[] = {
      {designs + "/two_files/tally.v", designs + "/two_files/step_counter.v"},
      {project + "/examples/blinker.v", project + "/examples/prescaler.v"},
      {designs + "/crossing.sv"},
      {designs + "/handshake.v"},
  };
  // The class [^\n] keeps the match on one line, and the word boundaries leave out longer names
  // such as clk_en, since "_" counts as part of a word.
  const std::regex clock_in_logic(R"(\.names[^\n]*\bclk\b)");
  for (const std::vector<std::string>& sources : designs_to_check) {
    std::vector<std::string> arguments = sources;
    arguments.push_back("netlist.blif");
    const ProcessResult synthesis = run(arguments);
    // Every design writes the same netlist.blif, so the test must stop at a failed run: going on
    // would read the netlist of the design before.
    ASSERT_EQ(synthesis.exit_code, 0) << synthesis.err;
    const std::string netlist = written("netlist.blif");
    EXPECT_EQ(internal_aliases(netlist), std::vector<std::string>{}) << sources[0];
    EXPECT_FALSE(std::regex_search(netlist, clock_in_logic)) << netlist;
  }
}

TEST_F(VerilogToBlif, RegistersSetOnlyByAResetKeepAnUnknownInitialValue) {
  ASSERT_EQ(run({designs + "/handshake.v"}).exit_code, 0);
  // Three latches, each with 2, the BLIF value for a latch whose start is neither 0 nor 1.
  EXPECT_EQ(latch_initial_values(written("handshake.blif")), "222");
}

// Asynchronous sets and resets act at the clock edge through a flip-flop of
// Yosys's own; the latch still carries the register's name, and its
// initial value.
const char* const set_and_reset = R"(module set_and_reset(input wire clk, input wire set, input wire rst, input wire d,
                     output wire o);
  reg q = 1'b0;
  reg p;
  always @(posedge clk or posedge set or posedge rst)
    if (rst) q <= 1'b0; else if (set) q <= 1'b1; else q <= d;
  always @(posedge clk or posedge rst)
    if (rst) p <= 1'b1; else p <= q;
  assign o = p ^ q;
endmodule
)";

// The latch lines' current-state names and initial values, "q 0".
std::set<std::string> latch_outputs(const std::string& netlist) {
  std::istringstream in(netlist);
  std::set<std::string> latches;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string word; words >> word;) fields.push_back(word);
    // The six fields are .latch, input, output, type, control and initial value, so ".latch n q re
    // clk 0" gives "q 0". A latch line without type and control has fewer fields and is passed
    // over.
    if (fields.size() == 6 && fields[0] == ".latch") latches.insert(fields[2] + " " + fields[5]);
  }
  return latches;
}

TEST_F(VerilogToBlif, AsynchronousSetsAndResetsKeepTheRegistersNamesAndInitialValues) {
  add("set_and_reset.v", set_and_reset);
  ASSERT_EQ(run({"set_and_reset.v"}).exit_code, 0);
  // The reset sets p to 1, yet p has no initial value and must show 2: the value a reset gives
  // must not be taken for an initial one. q is declared with 0 and keeps it.
  EXPECT_EQ(latch_outputs(written("set_and_reset.blif")), (std::set<std::string>{"p 2", "q 0"}));
}

TEST_F(VerilogToBlif, ARegisterThatIsAnOutputTellsWhichNameItsFlipFlopTakesAndWhy) {
  const ProcessResult result = run({designs + "/registered_outputs.v"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(latch_outputs(written("registered_outputs.blif")),
            (std::set<std::string>{"phase_reg[0] 2", "phase_reg[1] 2", "odd_reg 2"}));
  // The note speaks of the register as a whole, so phase gets one name here although its two bits
  // are two latches above.
  for (const char* output : {"phase", "odd"})
    EXPECT_NE(result.err.find("note: the register " + std::string(output) +
                              " is also an output, which its asynchronous set or reset changes at once: its "
                              "flip-flop is named " + output + "_reg"),
              std::string::npos)
        << result.err;
}

TEST_F(VerilogToBlif, ARegisterBitNamedAfterAnOutputIsNamed) {
  const ProcessResult result = run({designs + "/crossing.sv"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.err.find("note: no latch is named light[1]: Yosys named its latch after an output"), std::string::npos)
      << result.err;
  // light[0] drives no output under another name and keeps its own, so a note about it would be
  // wrong.
  EXPECT_EQ(result.err.find("light[0]"), std::string::npos) << result.err;
}

TEST_F(VerilogToBlif, MacrosAndIncludeFoldersReachThePreprocessor) {
  run_process({"mkdir", "include"}, directory);
  add("include/width.vh", "`define WIDTH 3\n");
  add("configured.v", configured_counter);
  struct {
    std::vector<std::string> arguments;
    const char* initial_values;  // the latches' initial values, least significant bit first
  } const cases[] = {
      {{"configured.v", "-I", "include", "-D", "START=5"}, "101"},
      {{"configured.v", "-Iinclude", "-DSTART=6"}, "011"},
      {{"-DSTART", "-I", "include/", "configured.v"}, "100"},
      {{"include/width.vh", "configured.v", "-DSTART=3"}, "110"},
  };
  for (const auto& call : cases) {
    const ProcessResult synthesis = run(call.arguments);
    ASSERT_EQ(synthesis.exit_code, 0) << synthesis.err;
    EXPECT_EQ(latch_initial_values(written("configured.blif")), call.initial_values) << synthesis.err;
  }
  // Only the exit code and the message are checked, because configured.blif from the cases above
  // is still in the folder.
  const ProcessResult without_folder = run({"configured.v", "-DSTART=5"});
  EXPECT_EQ(without_folder.exit_code, 1);
  EXPECT_NE(without_folder.err.find("width.vh"), std::string::npos) << without_folder.err;
}

TEST_F(VerilogToBlif, AnIncludeBesideTheSourceIsFoundWithoutAFolderOption) {
  run_process({"mkdir", "design"}, directory);
  add("design/width.vh", "`define WIDTH 2\n");
  add("design/configured.v", configured_counter);
  const ProcessResult synthesis = run({"design/configured.v", "-D", "START=1"});
  ASSERT_EQ(synthesis.exit_code, 0) << synthesis.err;
  // The width is 2 and the value 1, so the lowest bit comes first as 1. The netlist is written to
  // the working folder, not beside the source.
  EXPECT_EQ(latch_initial_values(written("configured.blif")), "10");
}

TEST_F(VerilogToBlif, SystemVerilogIsReadFromSvFilesOrWithMinusSv) {
  const std::string source = read_file(designs + "/crossing.sv");
  add("crossing.sv", source);
  add("crossing_as_verilog.v", source);
  const ProcessResult from_sv = run({"crossing.sv"});
  ASSERT_EQ(from_sv.exit_code, 0) << from_sv.err;
  EXPECT_NE(written("crossing.blif").find(".latch "), std::string::npos);

  // The same text under a .v name must fail, which shows that the file's ending or -sv chooses the
  // language and that Yosys does not accept it either way.
  const ProcessResult as_verilog = run({"crossing_as_verilog.v", "-o", "plain.blif"});
  EXPECT_EQ(as_verilog.exit_code, 1);
  EXPECT_NE(as_verilog.err.find("crossing_as_verilog.v:"), std::string::npos) << as_verilog.err;
  const ProcessResult forced = run({"-sv", "crossing_as_verilog.v", "-o", "forced.blif"});
  ASSERT_EQ(forced.exit_code, 0) << forced.err;
  // The way the language was chosen must leave no trace in the netlist, down to the byte.
  EXPECT_EQ(written("forced.blif"), written("crossing.blif"));
}

TEST_F(VerilogToBlif, FileNamesWithSemicolonsAndSpacesAreReadAsFileNames) {
  // A semicolon separates commands in a Yosys script, so a name passed on without quoting would be
  // cut there and its second half run as a command that writes stolen.v. The listing at the end
  // shows that no such file was made.
  add("two; write_verilog stolen.v", two_tops);
  const ProcessResult synthesis = run({"two; write_verilog stolen.v", "-top", "first", "-o", "out put.blif"});
  ASSERT_EQ(synthesis.exit_code, 0) << synthesis.err;
  EXPECT_NE(written("out put.blif").find(".model first\n"), std::string::npos);
  EXPECT_EQ(names_in(directory), (std::vector<std::string>{"out put.blif", "two; write_verilog stolen.v"}));
}
