/*
 * Checks the command line at two levels. read_command_line and derive_file_names are called inside
 * the test process to see which fields of a run_request they fill, while the rest is seen from
 * outside by running the netfold program in a fresh temporary directory and comparing its exit
 * code, its output and the files it leaves. The child runs start from an empty directory or from a
 * small netlist written there first, so a file listing afterwards shows what the run itself did.
 * Most tests are tables of cases, and the text streamed after an expectation tells which row
 * failed.
 */
#include "driver/command_line.h"

#include "support/run_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using netfold_test::file_exists;
using netfold_test::make_temporary_directory;
using netfold_test::names_in;
using netfold_test::netfold_path;
using netfold_test::run_process;

namespace {

// Compared whole with standard error, so spaces and blank lines count. A run without arguments
// prints it and still exits with 0.
const std::string usage =
    "missing input filename in parameter !syntax :\n\n"
    "   netfold <filename> [-morvik] [-oc] [-doc]\n\n\n"
    "   or netfold -v\n\n"
    "   or netfold -h\n";

// Expected on standard error, with a lone newline on standard output. Adjacent literals join
// without a break: the -reset entry is split in the source but is one line of output.
const std::string help =
    "        netfold: explicit automaton generation from blif\n"
    "        author Tolmek, version 0.0.9\n\n   syntax:\n\n"
    "         netfold <filename> [-morvik] [-oc] [-doc]\n\n"
    "         or netfold -v\n\n"
    "         or netfold -h\n\n"
    "   options:\n\n"
    "      -h : this help\n\n"
    "      -v : version\n\n"
    "      -morvik : generate an automaton in morvik format\n\n"
    "      -oc : generate an automaton in oc format\n\n"
    "      -doc : generate an humain readable automaton\n\n"
    "      -kiss : generate an automaton in kiss2 format\n\n"
    "      -dot : generate a picture of the automaton in dot format\n\n"
    "      -compact : one transition per next state and outputs of each state\n\n"
    "      -minimize : the minimal automaton, states that no input sequence tells apart merged\n\n"
    "      -reset NAME, -reset !NAME : start in the state that one clock edge with the input NAME at 1 (at 0 with !) "
    "leads to\n\n"
    "      -j N : N threads expand the states (by default, one more while it pays,\n"
    "         up to one per processor available); the outputs are the same for every N\n\n"
    "   environment:\n\n"
    "      NETFOLD_MEMORY=SIZE : the memory a run may take (512M, 2G; by default\n"
    "         the physical or cgroup memory less an eighth)\n";

const std::string version = "netfold : version  0.0.9\n";

// One run of the program: `arguments` follow the program's path, and `out` and `err` are the
// complete streams, not fragments to search for.
struct CommandLineCase {
  std::vector<std::string> arguments;
  std::string out;
  std::string err;
  int exit_code;
};

}  // namespace

TEST(CommandLine, MessagesAndExitCodesOfEveryNonRunPath) {
  // Words after -h or -v are ignored, even a valid option. After a netlist name, options match by
  // whole word and case, so -OC and -kiss2 are refused, and the message quotes the word at fault:
  // `doc' in the row where -doc and -oc precede it. The row with %d and %s would come out altered
  // if an argument were used as a printf format.
  const std::vector<CommandLineCase> cases = {
      {{}, "", usage, 0},
      {{"-h"}, "\n", help, 0},
      {{"-h", "extra"}, "\n", help, 0},
      {{"-v"}, "", version, 0},
      {{"-v", "-oc"}, "", version, 0},
      {{"--help"}, "\n", help, 0},
      {{"--help", "-oc"}, "\n", help, 0},
      {{"--version"}, "", version, 0},
      {{"--version", "extra"}, "", version, 0},
      {{"adder", "-OC"}, "", "`-OC' unknown option: try netfold -h to known the list ...\n", 1},
      {{"adder", "-doc", "-oc", "doc"}, "", "`doc' unknown option: try netfold -h to known the list ...\n", 1},
      {{"100%d", "-x%s"}, "", "`-x%s' unknown option: try netfold -h to known the list ...\n", 1},
      {{"adder", "-kiss2"}, "", "`-kiss2' unknown option: try netfold -h to known the list ...\n", 1},
      {{"adder", "-DOT"}, "", "`-DOT' unknown option: try netfold -h to known the list ...\n", 1},
      {{"adder", "-compact", "--compact"}, "", "`--compact' unknown option: try netfold -h to known the list ...\n", 1},
  };
  for (const CommandLineCase& c : cases) {
    // A new directory per case, or the emptiness check below would see what an earlier case left.
    std::string directory = make_temporary_directory();
    std::vector<std::string> argv{netfold_path()};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    auto result = run_process(argv, directory);
    // The first argument labels a failure, and the test for empty keeps the first row from
    // indexing an empty vector. Several rows share the label adder; the compared texts tell them
    // apart.
    std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
    EXPECT_EQ(result.exit_code, c.exit_code) << shown;
    EXPECT_EQ(result.out, c.out) << shown;
    EXPECT_EQ(result.err, c.err) << shown;
    // There is no adder.blif here either, so the exact message above also shows that a bad option
    // is reported rather than the missing netlist.
    EXPECT_TRUE(std::filesystem::is_empty(directory)) << shown << ": no file is created";
  }
}

TEST(CommandLine, AcceptedArgumentsSetEachFlagOnceWhateverTheOrder) {
  // The flags stand in the order of the columns below. `minimize` comes last with a default, so
  // rows that do not concern it can leave it out.
  struct Case {
    std::vector<const char*> argv;
    bool doc, oc, morvik, kiss, dot, compact;
    bool minimize = false;
  };
  // Repeated options catch a flag that is toggled instead of set: -oc -oc must leave oc true, and
  // -dot -kiss -dot sets both kiss and dot.
  const Case cases[] = {
      {{"netfold", "adder"}, false, false, false, false, false, false},
      {{"netfold", "adder", "-oc", "-oc", "-doc"}, true, true, false, false, false, false},
      {{"netfold", "adder", "-morvik", "-doc", "-oc"}, true, true, true, false, false, false},
      {{"netfold", "adder", "-dot", "-kiss", "-dot"}, false, false, false, true, true, false},
      {{"netfold", "adder", "-compact", "-kiss", "-compact"}, false, false, false, true, false, true},
      {{"netfold", "adder", "-compact"}, false, false, false, false, false, true},
      {{"netfold", "adder", "-minimize", "-kiss", "-minimize"}, false, false, false, true, false, false, true},
  };
  for (const Case& c : cases) {
    // A new request per row, so a flag set by one row cannot hide that a later row fails to set
    // it, and flags not named must come out false.
    run_request request;
    // The result -1 stands for accepted arguments. The count includes the program name, 2 for the
    // first row, and no null pointer follows the last argument as it would in main, so the reader
    // has to stop at the count.
    EXPECT_EQ(read_command_line(static_cast<int>(c.argv.size()), c.argv.data(), request), -1);
    EXPECT_EQ(request.base_name, "adder");
    EXPECT_EQ(request.doc, c.doc);
    EXPECT_EQ(request.oc, c.oc);
    EXPECT_EQ(request.morvik, c.morvik);
    EXPECT_EQ(request.kiss, c.kiss);
    EXPECT_EQ(request.dot, c.dot);
    EXPECT_EQ(request.compact, c.compact);
    EXPECT_EQ(request.minimize, c.minimize);
  }
}

TEST(CommandLine, FileNamesAreTheBaseNameWithFixedSuffixes) {
  run_request request;
  // The leading ./ makes this a name although -oc alone is an option, and it stays part of the
  // base name.
  const char* argv[] = {"netfold", "./-oc"};
  ASSERT_EQ(read_command_line(2, argv, request), -1);
  EXPECT_EQ(request.base_name, "./-oc");
  EXPECT_EQ(request.blif_file, "./-oc.blif");

  // Suffixes are appended, not substituted: the dot in ad.der does not start an extension to be
  // replaced. The morvik and kiss files end in .mvk and .kiss2, unlike their options.
  run_request named = derive_file_names("dir/ad.der");
  EXPECT_EQ(named.log_file, "dir/ad.der.log");
  EXPECT_EQ(named.doc_file, "dir/ad.der.doc");
  EXPECT_EQ(named.blif_file, "dir/ad.der.blif");
  EXPECT_EQ(named.oc_file, "dir/ad.der.oc");
  EXPECT_EQ(named.morvik_file, "dir/ad.der.mvk");
  EXPECT_EQ(named.kiss_file, "dir/ad.der.kiss2");
  EXPECT_EQ(named.dot_file, "dir/ad.der.dot");
}

// A mistyped option such as -help must not be read as a netlist's name,
// even when a netlist of that name exists; ./ still reaches it.
TEST(CommandLine, AFirstArgumentBeginningWithADashIsRefusedAsAnOption) {
  // A valid netlist, so that the second run below can succeed under the same odd name that the
  // first run refuses.
  const std::string netlist = netfold_test::read_file(std::string(NETFOLD_TEST_DATA) + "/../driver/golden/tog.blif");
  for (const std::string argument : {"-help", "-version", "-x", "-"}) {
    std::string directory = make_temporary_directory();
    netfold_test::write_file(directory + "/" + argument + ".blif", netlist);

    auto refused = run_process({netfold_path(), argument, "-doc"}, directory);
    EXPECT_EQ(refused.exit_code, 1) << argument;
    EXPECT_EQ(refused.out, "") << argument;
    // The first line is the one an unknown option gets anywhere; the second, added for the first
    // argument, tells how to reach a netlist of that name.
    EXPECT_EQ(refused.err, "`" + argument + "' unknown option: try netfold -h to known the list ...\n" +
                               "see netfold --help; a netlist named " + argument + ".blif is read with netfold ./" +
                               argument + "\n")
        << argument;
    EXPECT_EQ(names_in(directory), std::vector<std::string>{argument + ".blif"}) << argument << ": no file is created";

    auto run = run_process({netfold_path(), "./" + argument, "-doc"}, directory);
    EXPECT_EQ(run.exit_code, 0) << argument << "\n" << run.err;
    // Vectors compare in order, so the names are listed alphabetically. The log appears without
    // being asked for.
    EXPECT_EQ(names_in(directory), (std::vector<std::string>{argument + ".blif", argument + ".doc", argument + ".log"}))
        << argument;
  }
}

namespace {

// A counter bit q on the clock clk, toggled by t, and its output tail_q, a
// latch that follows q, both cleared by the synchronous reset r and without
// an initial value: only a reset gives them one. tail_q gets the clock
// through a buffer, as from a flattened submodule.
const std::string clocked_netlist =
    ".model c\n.inputs clk t r\n.outputs tail_q\n.latch d q re clk 2\n.latch e tail_q re sub.clk 2\n"
    ".names clk sub.clk\n1 1\n.names t r q d\n100 1\n001 1\n.names r q e\n01 1\n.end\n";

// The options follow the base name c on the command line.
struct option_words_case {
  std::vector<std::string> options;
  std::string message;  // the last line of standard error
};

}  // namespace

// An option that lacks its value, or two resets, is refused with the option
// named and before any file is touched; a reset naming the clock, or that
// leaves a latch without a value, names it as the netlist does. Exit code 1
// and the previous outputs as they were.
TEST(CommandLine, OptionWordsLackingTheirValueOrInConflictAreRefusedByName) {
  const std::string lacks_reset = "-reset lacks its value: give the name of an input, -reset NAME or -reset !NAME";
  const std::string lacks_threads = "-j lacks its value: give a number of threads from 1 to 1024";
  // A missing value, an empty one and a lone ! all count as no name for -reset. In the last row t
  // is an input but settles nothing: with t at 1, d is 1 when r and q are both 0, and e is 1 when
  // r is 0 and q is 1, so both latches still depend on q and r.
  const std::vector<option_words_case> cases = {
      {{"-kiss", "-reset"}, lacks_reset},
      {{"-reset", "", "-kiss"}, lacks_reset},
      {{"-reset", "!", "-kiss"}, lacks_reset},
      {{"-kiss", "-j"}, lacks_threads},
      {{"-j", "", "-kiss"}, lacks_threads},
      {{"-j", "x", "-kiss"}, "-j needs a number of threads from 1 to 1024, not `x'"},
      {{"-reset", "r", "-kiss", "-reset", "t"}, "-reset given twice, r and t: the automaton starts from one reset, give one"},
      {{"-reset", "r", "-reset", "!r", "-kiss"}, "-reset given twice, r and !r: the automaton starts from one reset, give one"},
      {{"-kiss", "-reset", "clk"}, "-reset clk: clk is the clock of the latches, not an input of the automaton"},
      {{"-kiss", "-reset", "!sub.clk"}, "-reset !sub.clk: sub.clk passes on the clock clk, not an input"},
      {{"-kiss", "-reset", "x"}, "-reset x: x is not an input of the netlist"},
      {{"-kiss", "-reset", "t"}, "   tail_q depends on q, r"},
  };
  for (const option_words_case& c : cases) {
    std::string shown;
    for (const std::string& option : c.options) shown += " '" + option + "'";
    const std::string directory = make_temporary_directory();
    netfold_test::write_file(directory + "/c.blif", clocked_netlist);
    // An earlier output is planted so that a refused run that truncates, rewrites or deletes it is
    // noticed.
    netfold_test::write_file(directory + "/c.kiss2", "previous\n");
    std::vector<std::string> argv{netfold_path(), "c"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    const auto result = run_process(argv, directory);
    EXPECT_EQ(result.exit_code, 1) << shown;
    // Takes the last line of standard error: the search starts before the final newline, so for
    // "a\nb\n" it finds index 1 and keeps "b\n". With a single line rfind gives npos, and npos + 1
    // wraps to 0, which keeps the whole text.
    EXPECT_EQ(result.err.substr(result.err.rfind('\n', result.err.size() - 2) + 1), c.message + "\n")
        << shown << "\n" << result.err;
    EXPECT_EQ(result.err.find('#'), std::string::npos) << shown << "\n" << result.err;
    EXPECT_EQ(netfold_test::read_file(directory + "/c.kiss2"), "previous\n") << shown;
    // A log is permitted but not required: when there is no c.log, the erase removes nothing.
    std::vector<std::string> names = names_in(directory);
    names.erase(std::remove(names.begin(), names.end(), "c.log"), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"c.blif", "c.kiss2"})) << shown;
  }
}

// The same reset given twice is one reset.
TEST(CommandLine, TheSameResetRepeatedIsOneReset) {
  std::string outputs[2];
  // The second row also puts a reset on either side of -kiss, so its place among the options must
  // not matter.
  const std::vector<std::string> options[2] = {{"-kiss", "-reset", "r"}, {"-reset", "r", "-kiss", "-reset", "r"}};
  for (int i = 0; i < 2; ++i) {
    const std::string directory = make_temporary_directory();
    netfold_test::write_file(directory + "/c.blif", clocked_netlist);
    std::vector<std::string> argv{netfold_path(), "c"};
    argv.insert(argv.end(), options[i].begin(), options[i].end());
    const auto result = run_process(argv, directory);
    // Stops here on failure, since the comparison after the loop needs the tables of both runs.
    ASSERT_EQ(result.exit_code, 0) << result.err;
    outputs[i] = netfold_test::read_file(directory + "/c.kiss2");
  }
  // From q and tail_q both 0, toggling reaches all four pairs of values: 10, then 01 or 11 as t is
  // 1 or 0. Checking the count first keeps two equally wrong tables from passing as equal.
  EXPECT_NE(outputs[0].find(".s 4\n"), std::string::npos) << outputs[0];
  EXPECT_EQ(outputs[1], outputs[0]);
}
