/*
 * Reads real ISCAS89 and MCNC netlists through the blif reader and checks the automaton it builds:
 * the sizes for a table of netlists, then names and equations in more detail for two of them. The
 * tests turn a file into text, pass it to blif_test::read_netlist and check the result code before
 * they touch the automaton, which is reached through the returned reading. The last test walks
 * folders chosen by an environment variable and reads each netlist in a child process.
 */
#include "automaton/b_automaton.h"
#include "blif_reading.h"
#include "support/run_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <iostream>
#include <string>
#include <vector>

namespace {

// In the rows below, equations equals latches + outputs + locals, which fits one equation per next
// state, output and local: for s27, 3 + 1 + 6 = 10.
struct netlist_counts {
  const char* file;  // under the test data folder
  int inputs;
  int outputs;
  int latches;
  int locals;
  int equations;  // one per table, plus the copies of shared names
};

// Googletest finds this overload by the argument's namespace; without it, a failure would print
// the struct as raw bytes.
void PrintTo(const netlist_counts& c, std::ostream* os) { *os << c.file; }

class RealNetlists : public ::testing::TestWithParam<netlist_counts> {};

TEST_P(RealNetlists, AreReadWithTheirSignalsAndTables) {
  const netlist_counts& c = GetParam();
  std::string text = netfold_test::read_file(std::string(NETFOLD_TEST_DATA) + "/" + c.file);
  // Stops here on an empty text, so that a test data problem shows up under the file's name and
  // not as a syntax error.
  ASSERT_FALSE(text.empty()) << c.file;
  blif_test::reading outcome = blif_test::read_netlist(text);
  ASSERT_EQ(outcome.result, 0) << outcome.err;
  b_automaton& automaton = *outcome.reader->automaton;
  EXPECT_EQ(automaton.nb_inputs(), c.inputs);
  EXPECT_EQ(automaton.nb_outputs(), c.outputs);
  EXPECT_EQ(automaton.nb_state_vars(), c.latches);
  EXPECT_EQ(automaton.nb_locals(), c.locals);
  EXPECT_EQ(automaton.wood->exp_number(), c.equations);
  // A latch takes two variables, its current and its next state, hence the factor 2: s27 gives 2 *
  // 3 + 4 + 1 + 6 = 17.
  EXPECT_EQ(automaton.manager_associe()->nb_vars, 2 * c.latches + c.inputs + c.outputs + c.locals);
  EXPECT_EQ(outcome.log, "") << "nothing of these netlists is left over for the scanner to echo";
}

const netlist_counts real_netlists[] = {
    {"iscas89/s27.blif", 4, 1, 3, 6, 10},
    {"iscas89/s1196.blif", 14, 14, 18, 498, 530},
    {"mcnc/bbara.blif", 4, 2, 4, 31, 37},
    {"mcnc/planet.blif", 7, 19, 6, 117, 142},
};

// The prefix makes this suite "Reader/RealNetlists", distinct from the plain TESTs below that also
// use the name RealNetlists.
INSTANTIATE_TEST_SUITE_P(Reader, RealNetlists, ::testing::ValuesIn(real_netlists));

TEST(RealNetlists, S27IsReadAsWritten) {
  blif_test::reading outcome =
      blif_test::read_netlist(netfold_test::read_file(std::string(NETFOLD_TEST_DATA) + "/iscas89/s27.blif"));
  ASSERT_EQ(outcome.result, 0);
  class_blif_parser& reader = *outcome.reader;
  std::vector<std::string> names = blif_test::variable_names(*reader.automaton->manager_associe());
  // The first 11 variables are 3 current states, 3 next states, 4 inputs and 1 output; the locals
  // come after them and are not compared.
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 11),
            (std::vector<std::string>{"G5", "G6", "G7", "G10", "G11", "G13", "G0", "G1", "G2", "G3", "G17"}));
  // A table string gives the value for each input row, all zeros first: G17 inverts G11, G9 is a
  // NAND and G15 an OR.
  EXPECT_EQ(blif_test::equation_table(reader, "G17", {"G11"}), "10");
  EXPECT_EQ(blif_test::equation_table(reader, "G9", {"G16", "G15"}), "1110");
  EXPECT_EQ(blif_test::equation_table(reader, "G15", {"G12", "G8"}), "0111");
  for (int latch = 0; latch < 3; ++latch) EXPECT_EQ(reader.automaton->initial_values[latch], 0);
}

TEST(RealNetlists, AnOutputThatIsALatchKeepsItsNameAndRepeatsTheLatch) {
  // In s1196 the output G45 is also the current state of the latch fed by G518.
  blif_test::reading outcome =
      blif_test::read_netlist(netfold_test::read_file(std::string(NETFOLD_TEST_DATA) + "/iscas89/s1196.blif"));
  ASSERT_EQ(outcome.result, 0);
  class_blif_parser& reader = *outcome.reader;
  b_automaton& automaton = *reader.automaton;
  std::vector<std::string> outputs;
  for (int i = 0; i < automaton.nb_outputs(); ++i) outputs.push_back(automaton.nom_output(i));
  EXPECT_EQ(outputs, (std::vector<std::string>{"G45", "G530", "G532", "G535", "G537", "G539", "G542", "G546",
                                               "G547", "G548", "G549", "G550", "G551", "G552"}));
  bddpp_manager& manager = *automaton.manager_associe();
  long latch = manager.Index_var_by_name("G45#state");
  ASSERT_GE(latch, 0);
  EXPECT_LT(latch, automaton.nb_state_vars());
  // Outputs start after both state groups and the inputs, and G45 is the first output, so its
  // index is 2 * 18 + 14 = 50.
  EXPECT_EQ(manager.Index_var_by_name("G45"), 2 * automaton.nb_state_vars() + automaton.nb_inputs());
  EXPECT_EQ(blif_test::equation_table(reader, "G45", {"G45#state"}), "01");
  // Next states follow the current states in the same latch order, so adding the number of latches
  // leads from a latch to the signal feeding it.
  EXPECT_EQ(manager.Name_var_by_index(automaton.nb_state_vars() + latch), "G518");
}

// Reads every netlist of a folder named by NETFOLD_BENCHMARKS (for example the
// shared benchmark folders); skipped when it is not set.
TEST(RealNetlists, EveryNetlistOfTheBenchmarkFoldersIsRead) {
  const char* folders = std::getenv("NETFOLD_BENCHMARKS");
  if (!folders) GTEST_SKIP() << "NETFOLD_BENCHMARKS is not set";
  std::string list = folders;
  int read = 0;
  // Splits at colons: "a:b" gives "a", then "b", and start moves to 4, past the size of 3, which
  // ends the loop.
  for (std::size_t start = 0; start <= list.size();) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    const std::string folder = list.substr(start, end - start);
    start = end + 1;
    DIR* directory = opendir(folder.c_str());
    ASSERT_NE(directory, nullptr) << folder;
    std::vector<std::string> files;
    while (dirent* entry = readdir(directory)) {
      std::string name = entry->d_name;
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".blif") == 0) files.push_back(name);
    }
    closedir(directory);
    // readdir promises no order; sorting keeps the report the same from run to run.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
      // One child per netlist: the reader keeps everything it builds.
      netfold_test::ProcessResult result = netfold_test::run_in_child([&] {
        blif_test::reading outcome = blif_test::read_netlist(netfold_test::read_file(folder + "/" + file), 0, false);
        // The offset keeps a reader's failure code apart from a plain exit with 1: result 1 leaves
        // the child as 11.
        if (outcome.result != 0) std::exit(10 + outcome.result);
        b_automaton& automaton = *outcome.reader->automaton;
        if (!outcome.log.empty()) std::cout << "echoed \"" << outcome.log << "\", ";
        std::cout << automaton.nb_inputs() << " inputs, " << automaton.nb_outputs() << " outputs, "
                  << automaton.nb_state_vars() << " latches, " << automaton.nb_locals() << " locals, "
                  << automaton.wood->exp_number() << " equations" << std::endl;
        std::exit(0);
      });
      EXPECT_EQ(result.exit_code, 0) << file << "\n" << result.err;
      std::cout << file << ": " << result.out;
      ++read;
    }
  }
  // Folders without a single .blif file must fail the test, not let it pass with nothing read.
  EXPECT_GT(read, 0);
}

}  // namespace
