#include "support/run_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

using netfold_test::file_exists;
using netfold_test::make_temporary_directory;
using netfold_test::netfold_path;
using netfold_test::ProcessResult;
using netfold_test::read_file;
using netfold_test::run_process;
using netfold_test::write_file;

namespace {

const std::string golden = std::string(NETFOLD_TEST_DATA) + "/../driver/golden/";

// A scratch directory holding `<base>.blif` with the given text.
std::string directory_with_netlist(const std::string& base, const std::string& netlist) {
  std::string directory = make_temporary_directory();
  write_file(directory + "/" + base + ".blif", netlist);
  return directory;
}

ProcessResult run_netfold(const std::string& directory, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), netfold_path());
  return run_process(arguments, directory);
}

// Number of states the .doc listing reports, without the "no state" entry 0.
int explored_states(const std::string& doc) {
  std::smatch match;
  if (!std::regex_search(doc, match, std::regex("nombre d'etats: ([0-9]+)"))) return -1;
  return std::stoi(match[1]) - 1;
}

}  // namespace

TEST(RunSequence, ToggleExampleMatchesEveryExpectedByte) {
  std::string directory = directory_with_netlist("tog", read_file(golden + "tog.blif"));
  ProcessResult result = run_netfold(directory, {"tog", "-doc"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, read_file(golden + "tog.stdout"));
  EXPECT_EQ(result.err, read_file(golden + "tog.stderr"));
  EXPECT_EQ(read_file(directory + "/tog.doc"), read_file(golden + "tog.doc"));
  EXPECT_EQ(read_file(directory + "/tog.log"), "");
}

// The OC writer warns once for every tree node that no transition reaches.
TEST(RunSequence, ToggleExampleInAllThreeFormats) {
  std::string directory = directory_with_netlist("tog", read_file(golden + "tog.blif"));
  ProcessResult result = run_netfold(directory, {"tog", "-morvik", "-doc", "-oc"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, read_file(golden + "tog.stdout"));
  EXPECT_EQ(result.err, read_file(golden + "tog_all_formats.stderr"));
  EXPECT_EQ(read_file(directory + "/tog.doc"), read_file(golden + "tog.doc"));
  EXPECT_EQ(read_file(directory + "/tog.oc"), read_file(golden + "tog.oc"));
  EXPECT_EQ(read_file(directory + "/tog.mvk"), read_file(golden + "tog.mvk"));
}

// Conditions that are no product, and a cover whose products overlap
// within one transition in the table.
TEST(RunSequence, CompactExampleInAllFiveFormats) {
  std::string directory = directory_with_netlist("pair", read_file(golden + "pair.blif"));
  ProcessResult result = run_netfold(directory, {"pair", "-kiss", "-compact", "-dot", "-doc", "-oc", "-morvik"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, read_file(golden + "pair_compact.stdout"));
  EXPECT_EQ(result.err, read_file(golden + "pair_compact.stderr"));
  for (const char* suffix : {".doc", ".oc", ".mvk", ".kiss2", ".dot"})
    EXPECT_EQ(read_file(directory + "/pair" + suffix), read_file(golden + "pair_compact" + suffix)) << suffix;
}

// A loop met from the initial state ends the run as without the option, the
// same message on standard error, only without the split's trace.
TEST(RunSequence, CompactRunOnACombinationalLoopFailsAsTheDefaultRunDoes) {
  const std::string loop = ".model k\n.inputs a\n.outputs z\n.latch g q 0\n.names a h g\n11 1\n"
                           ".names g h\n0 1\n.names q z\n1 1\n.end\n";
  std::string directory = directory_with_netlist("k", loop);
  ProcessResult plain = run_netfold(directory, {"k", "-doc"});
  ProcessResult compact = run_netfold(directory, {"k", "-doc", "-compact"});
  EXPECT_EQ(plain.exit_code, 1);
  EXPECT_EQ(compact.exit_code, 1);
  EXPECT_EQ(compact.out, plain.out);
  const std::string message = plain.err.substr(plain.err.find("ERROR IN EVALUATION"));
  EXPECT_EQ(compact.err, "preparsing file ...\nparsing terminated ...\n" + message);
  EXPECT_FALSE(file_exists(directory + "/k.doc"));
}

TEST(RunSequence, OnlyRequestedFilesAreWritten) {
  struct Case {
    std::vector<std::string> options;
    bool doc, oc, morvik;
  };
  const Case cases[] = {
      {{}, false, false, false},
      {{"-oc", "-doc"}, true, true, false},
      {{"-morvik", "-morvik"}, false, false, true},
  };
  for (const Case& c : cases) {
    std::string directory = directory_with_netlist("tog", read_file(golden + "tog.blif"));
    std::vector<std::string> arguments{"tog"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    ProcessResult result = run_netfold(directory, arguments);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_NE(result.out.find("GENERATION TERMINATED ...\n"), std::string::npos);
    EXPECT_EQ(file_exists(directory + "/tog.doc"), c.doc);
    EXPECT_EQ(file_exists(directory + "/tog.oc"), c.oc);
    EXPECT_EQ(file_exists(directory + "/tog.mvk"), c.morvik);
    if (c.doc) {
      EXPECT_EQ(read_file(directory + "/tog.doc"), read_file(golden + "tog.doc"));
    }
    if (c.oc) {
      EXPECT_EQ(read_file(directory + "/tog.oc"), read_file(golden + "tog.oc"));
    }
  }
}

TEST(RunSequence, MissingNetlistLeavesEmptyLogAndFails) {
  std::string directory = make_temporary_directory();
  ProcessResult result = run_netfold(directory, {"missing", "-doc"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "file missing.blif not found\n");
  EXPECT_TRUE(file_exists(directory + "/missing.log"));
  EXPECT_EQ(read_file(directory + "/missing.log"), "");
  EXPECT_FALSE(file_exists(directory + "/missing.doc"));
}

TEST(RunSequence, SyntaxErrorFailsAndWritesNoOutput) {
  std::string directory = directory_with_netlist("bad", ".model bad\n.inputs a\n.outputs z\n.names a z\n1 1\n.end\n.names a z\n");
  ProcessResult result = run_netfold(directory, {"bad", "-doc", "-oc", "-morvik"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("parsing error in file bad.blif\n"), std::string::npos) << result.err;
  for (const char* suffix : {".doc", ".oc", ".mvk"})
    EXPECT_FALSE(file_exists(directory + "/bad" + suffix)) << suffix;
}

TEST(RunSequence, UnwritableOutputIsReportedAndOthersAreStillWritten) {
  std::string directory = directory_with_netlist("tog", read_file(golden + "tog.blif"));
  write_file(directory + "/tog.oc", "kept\n");
  chmod((directory + "/tog.oc").c_str(), 0444);
  mkdir((directory + "/tog.mvk").c_str(), 0755);  // a folder where a file should go
  ProcessResult result = run_netfold(directory, {"tog", "-doc", "-oc", "-morvik"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("cannot write file tog.oc"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("cannot write file tog.mvk"), std::string::npos) << result.err;
  EXPECT_EQ(read_file(directory + "/tog.oc"), "kept\n");
  EXPECT_EQ(read_file(directory + "/tog.doc"), read_file(golden + "tog.doc"));
}

TEST(RunSequence, CircuitsWithoutLatchesOrOutputs) {
  struct Case {
    const char* what;
    std::string netlist;
    std::string transitions;          // the transition table of the listing
    std::string compact_transitions;  // the same with -compact
  };
  const Case cases[] = {
      {"all equations constant", ".model k\n.inputs a\n.outputs z\n.names z\n1\n.end\n",
       "0 (1,1,1,z)\n", "0 (1,1,1,z)\n"},
      {"no outputs", ".model k\n.inputs a\n.latch a q 0\n.end\n",
       "0 (1,2,a,0)\n1 (1,1,!a,0)\n2 (2,2,a,0)\n3 (2,1,!a,0)\n",
       // By smallest input vector: !a before a.
       "0 (1,1,!a,0)\n1 (1,2,a,0)\n2 (2,1,!a,0)\n3 (2,2,a,0)\n"},
  };
  for (const Case& c : cases) {
    std::string directory = directory_with_netlist("k", c.netlist);
    ProcessResult result = run_netfold(directory, {"k", "-doc"});
    EXPECT_EQ(result.exit_code, 0) << c.what << "\n" << result.err;
    std::string doc = read_file(directory + "/k.doc");
    EXPECT_NE(doc.find("table des transitions\n" + c.transitions + "\n"), std::string::npos) << c.what << "\n" << doc;
    ProcessResult compact = run_netfold(directory, {"k", "-doc", "-compact"});
    EXPECT_EQ(compact.exit_code, 0) << c.what << "\n" << compact.err;
    doc = read_file(directory + "/k.doc");
    EXPECT_NE(doc.find("table des transitions\n" + c.compact_transitions + "\n"), std::string::npos)
        << c.what << "\n" << doc;
  }
}

TEST(RealNetlists, ExploredStateCountsMatchAnIndependentTool) {
  struct Case {
    const char* path;
    int states;
  };
  const Case cases[] = {
      {"iscas89/s27", 6},   {"iscas89/s386", 13}, {"iscas89/s298", 218},
      {"mcnc/bbara", 10},   {"mcnc/dk14", 7},     {"mcnc/lion", 4},
      {"mcnc/lion9", 9},    {"mcnc/ex5", 9},      {"mcnc/ex6", 8},
      {"mcnc/ex7", 8},      {"mcnc/s8", 5},       {"mcnc/train4", 4},
  };
  for (const Case& c : cases) {
    std::string path = std::string(NETFOLD_TEST_DATA) + "/" + c.path + ".blif";
    ASSERT_TRUE(file_exists(path)) << path;
    std::string directory = directory_with_netlist("n", read_file(path));
    ProcessResult result = run_netfold(directory, {"n", "-doc"});
    EXPECT_EQ(result.exit_code, 0) << c.path << "\n" << result.err.substr(0, 2000);
    EXPECT_EQ(explored_states(read_file(directory + "/n.doc")), c.states) << c.path;
  }
}

#ifndef NETFOLD_ADDRESS_SANITIZER
// A circuit whose exploration outgrows the memory the process may use ends
// with a message and exit code 1, not with a crash. The nodes that no state,
// pending condition or transition needs are reclaimed, within a state too,
// so most circuits stay within the limit for minutes; s9234 still outgrows it
// within seconds.
TEST(RunSequence, RunningOutOfMemoryIsReported) {
  std::string directory =
      directory_with_netlist("big", read_file(std::string(NETFOLD_TEST_DATA) + "/iscas89/s9234.blif"));
  ProcessResult result = netfold_test::run_in_child([&] {
    struct rlimit limit = {256UL << 20, 256UL << 20};
    setrlimit(RLIMIT_AS, &limit);
    if (chdir(directory.c_str()) != 0) _exit(126);
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);  // progress lines are not needed here
    std::string path = netfold_path();
    execl(path.c_str(), path.c_str(), "big", "-doc", static_cast<char*>(nullptr));
    _exit(127);
  });
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("netfold: out of memory while processing big.blif"), std::string::npos)
      << result.err.substr(result.err.size() > 2000 ? result.err.size() - 2000 : 0);
  EXPECT_FALSE(file_exists(directory + "/big.doc"));
}
#endif
