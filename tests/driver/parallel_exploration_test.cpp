// Runs with several threads against the run with one: every file, standard
// output, standard error and exit code the same, whatever the number of
// threads and however the states fell to them.

#include "support/abc_equivalence.h"
#include "support/generated_netlists.h"
#include "support/run_process.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <regex>
#include <string>
#include <vector>

using netfold_test::file_exists;
using netfold_test::make_temporary_directory;
using netfold_test::names_in;
using netfold_test::netfold_path;
using netfold_test::ProcessResult;
using netfold_test::read_file;
using netfold_test::run_process;
using netfold_test::write_file;

namespace {

const char* const output_suffixes[] = {".doc", ".oc", ".mvk", ".kiss2", ".dot", ".log"};

// 8 threads on a machine of 2 processors: more workers than processors.
const char* const thread_counts[] = {"2", "3", "8"};

const std::vector<std::string> every_format = {"-doc", "-oc", "-morvik", "-kiss", "-dot"};
// The table alone, which the workers render whole.
const std::vector<std::string> table_alone = {"-kiss"};

struct run_outcome {
  ProcessResult process;
  std::vector<std::string> files;  ///< one per output suffix, "" when absent
};

run_outcome run_with_threads(const std::string& netlist, const std::vector<std::string>& options,
                             const std::string& threads, const std::vector<std::string>& formats = every_format) {
  const std::string directory = make_temporary_directory();
  write_file(directory + "/n.blif", netlist);
  std::vector<std::string> arguments{netfold_path(), "n"};
  arguments.insert(arguments.end(), formats.begin(), formats.end());
  arguments.insert(arguments.end(), {"-j", threads});
  arguments.insert(arguments.end(), options.begin(), options.end());
  run_outcome outcome{run_process(arguments, directory), {}};
  for (const char* suffix : output_suffixes) outcome.files.push_back(read_file(directory + "/n" + suffix));
  return outcome;
}

// The progress line without the figures that runs of over a few seconds
// add (states per second, memory), the blanks that pad the lines after
// them and the line of blanks that wipes them.
std::string without_timing_figures(const std::string& out) {
  static const std::regex figures("  STATES/S: [0-9.]+  MEMORY: [0-9]+ MiB");
  static const std::regex line_ends("( *\r)+");
  return std::regex_replace(std::regex_replace(out, figures, ""), line_ends, "\r");
}

// Every run with several threads against the run with one thread.
void expect_same_for_every_thread_count(const std::string& netlist, const std::vector<std::string>& options,
                                        const std::string& what,
                                        const std::vector<std::string>& formats = every_format) {
  const run_outcome one = run_with_threads(netlist, options, "1", formats);
  for (const char* threads : thread_counts) {
    const run_outcome several = run_with_threads(netlist, options, threads, formats);
    const std::string label = what + " -j " + threads;
    // Compared whole, without a listing of the differences: the texts run to
    // megabytes, and a line diff of two such texts takes gigabytes.
    EXPECT_EQ(several.process.exit_code, one.process.exit_code) << label << "\n" << several.process.err.substr(0, 2000);
    EXPECT_TRUE(without_timing_figures(several.process.out) == without_timing_figures(one.process.out)) << label;
    EXPECT_TRUE(several.process.err == one.process.err) << label << "\n" << several.process.err.substr(0, 2000);
    for (std::size_t f = 0; f < std::size(output_suffixes); ++f)
      EXPECT_TRUE(several.files[f] == one.files[f]) << label << " " << output_suffixes[f];
  }
}

const std::vector<std::vector<std::string>> both_modes = {{}, {"-compact"}};

TEST(ParallelExploration, PublicNetlistsGiveTheSameBytesForEveryThreadCount) {
  const char* const netlists[] = {"mcnc/lion",   "mcnc/dk14",     "mcnc/bbara",  "mcnc/ex5",    "mcnc/kirkman",
                                  "mcnc/planet", "mcnc/s8",       "mcnc/scf",    "mcnc/train4", "iscas89/s27",
                                  "iscas89/s208", "iscas89/s298", "iscas89/s386", "yosys/counter"};
  for (const char* netlist : netlists)
    for (const auto& options : both_modes)
      expect_same_for_every_thread_count(read_file(std::string(NETFOLD_TEST_DATA) + "/" + netlist + ".blif"),
                                         options, std::string(netlist) + (options.empty() ? "" : " -compact"));
}

// Every latch loads an input, so all eight states follow the first; a and
// b hold each other only in state 101, which a worker meets after others.
const char* const loop_in_one_state =
    ".model loop\n.inputs x0 x1 x2\n.outputs z\n"
    ".latch x0 q0 0\n.latch x1 q1 0\n.latch x2 q2 0\n"
    ".names q0 q1 q2 b a\n1011 1\n.names q0 q1 q2 a b\n1011 1\n.names q0 q1 q2 a z\n1011 1\n.end\n";

// Every latch loads its input in the first state, which thus has 2048
// transitions, and every other state goes back to it.
std::string wide_first_state() {
  std::string text = ".model wide\n.inputs";
  for (int i = 0; i < 11; ++i) text += " i" + std::to_string(i);
  text += "\n.outputs z0 z1\n.latch nf f 0\n.names f nf\n0 1\n";
  for (int i = 0; i < 11; ++i) {
    const std::string k = std::to_string(i);
    text += ".latch n" + k + " l" + k + " 0\n.names i" + k + " f n" + k + "\n10 1\n";
  }
  return text + ".names l0 l1 z0\n11 1\n.names f z1\n1 1\n.end\n";
}

// Two latches follow inputs x and y; the register loads its inputs while
// a is 1 and it holds 0, and clears otherwise. The first state leads to
// three at once, two of 4096 transitions: the threads that expand neither
// help with their rows.
std::string wide_states_side_by_side() {
  std::string text = ".model side\n.inputs x y";
  for (int i = 0; i < 10; ++i) text += " i" + std::to_string(i);
  text += "\n.outputs z\n.latch x a 0\n.latch y b 0\n.names";
  for (int i = 0; i < 10; ++i) text += " q" + std::to_string(i);
  text += " a clear\n" + std::string(10, '0') + "1 1\n";
  for (int i = 0; i < 10; ++i) {
    const std::string k = std::to_string(i);
    text += ".latch n" + k + " q" + k + " 0\n.names i" + k + " clear n" + k + "\n11 1\n";
  }
  return text + ".names b q0 z\n11 1\n.end\n";
}

// Rows without an output column: latches that load their inputs and show
// nothing.
const char* const without_outputs =
    ".model w\n.inputs a b c\n.latch a p 0\n.latch b q 0\n.latch c r 0\n.end\n";

// The workers render the table's rows, and send no conditions when no
// other format needs them.
TEST(ParallelExploration, TheTableAloneGivesTheSameBytesForEveryThreadCount) {
  std::vector<std::pair<std::string, std::string>> netlists;
  for (const char* netlist : {"mcnc/lion", "mcnc/bbara", "mcnc/planet", "iscas89/s27", "iscas89/s298", "yosys/counter"})
    netlists.emplace_back(netlist, read_file(std::string(NETFOLD_TEST_DATA) + "/" + netlist + ".blif"));
  netlists.emplace_back("first state of 2048 transitions", wide_first_state());
  netlists.emplace_back("states of 4096 transitions side by side", wide_states_side_by_side());
  netlists.emplace_back("without outputs", without_outputs);
  netlists.emplace_back("loop in one state", loop_in_one_state);
  for (const auto& [name, netlist] : netlists)
    for (const auto& options : both_modes)
      expect_same_for_every_thread_count(netlist, options, name + (options.empty() ? "" : " -compact"), table_alone);
}

// Random gates over a few inputs and latches, every latch starting at 0.
std::string random_netlist(std::mt19937& random) {
  const int inputs = 2 + static_cast<int>(random() % 3), latches = 3 + static_cast<int>(random() % 4);
  std::vector<std::string> signals;
  std::string text = ".model r\n.inputs";
  for (int i = 0; i < inputs; ++i) text += " i" + std::to_string(i), signals.push_back("i" + std::to_string(i));
  text += "\n.outputs z0 z1\n";
  for (int l = 0; l < latches; ++l) {
    text += ".latch n" + std::to_string(l) + " s" + std::to_string(l) + " 0\n";
    signals.push_back("s" + std::to_string(l));
  }
  const char* const gates[] = {"11 1\n", "1- 1\n-1 1\n", "10 1\n01 1\n", "10 1\n"};
  auto gate = [&](const std::string& name) {
    const std::string& left = signals[random() % signals.size()];
    const std::string& right = signals[random() % signals.size()];
    text += ".names " + left + " " + right + " " + name + "\n" + gates[random() % 4];
    signals.push_back(name);
  };
  for (int g = 0; g < 12; ++g) gate("g" + std::to_string(g));
  for (int l = 0; l < latches; ++l) gate("n" + std::to_string(l));
  gate("z0");
  gate("z1");
  return text + ".end\n";
}

TEST(ParallelExploration, RandomCircuitsGiveTheSameBytesForEveryThreadCount) {
  std::mt19937 random(20261214);
  for (int circuit = 0; circuit < 12; ++circuit) {
    const std::string netlist = random_netlist(random);
    for (const auto& options : both_modes)
      for (const auto& formats : {every_format, table_alone})
        expect_same_for_every_thread_count(netlist, options, "random circuit " + std::to_string(circuit) + "\n" + netlist,
                                           formats);
  }
}

// ABC, knowing nothing of the threads, proves the table written with three
// of them sequentially equivalent to the netlist, in both modes.
TEST(ParallelExploration, AbcProvesTheTablesOfSeveralThreadsEquivalentToTheNetlist) {
  std::mt19937 random(20261215);
  std::vector<std::string> netlists;
  for (const char* netlist : {"iscas89/s27", "iscas89/s298", "mcnc/dk14", "mcnc/bbara"})
    netlists.push_back(read_file(std::string(NETFOLD_TEST_DATA) + "/" + netlist + ".blif"));
  for (int circuit = 0; circuit < 3; ++circuit) netlists.push_back(random_netlist(random));
  for (const std::string& netlist : netlists) {
    for (const auto& options : both_modes) {
      const std::string directory = make_temporary_directory();
      write_file(directory + "/n.blif", netlist);
      std::vector<std::string> arguments{netfold_path(), "n", "-kiss", "-doc", "-j", "3"};
      arguments.insert(arguments.end(), options.begin(), options.end());
      ASSERT_EQ(run_process(arguments, directory).exit_code, 0) << netlist;
      const std::string doc = read_file(directory + "/n.doc");
      const std::string verdict =
          netfold_test::abc_verdict(directory, netfold_test::kiss_for_abc(read_file(directory + "/n.kiss2")),
                                    netfold_test::with_abc_port_names(netlist, netfold_test::ports_of(doc)));
      EXPECT_NE(verdict.find("Networks are equivalent"), std::string::npos)
          << (options.empty() ? "" : "-compact ") << netlist << "\n" << verdict;
    }
  }
}

TEST(ParallelExploration, ALoopMetInOneStateIsReportedAsWithOneThread) {
  for (const auto& options : both_modes) {
    const run_outcome one = run_with_threads(loop_in_one_state, options, "1");
    EXPECT_EQ(one.process.exit_code, 1);
    EXPECT_NE(one.process.err.find("combinational loop through the signals a, b"), std::string::npos)
        << one.process.err;
    for (const std::string& file : one.files) EXPECT_EQ(file.find("previous"), std::string::npos);
    expect_same_for_every_thread_count(loop_in_one_state, options, options.empty() ? "loop" : "loop -compact");
  }
}

bool has_partial_file(const std::string& directory) {
  for (const std::string& name : names_in(directory))
    if (name.find(".partial-") != std::string::npos) return true;
  return false;
}

// Threads of the process: the run's (the first, or one of its own under a
// sanitizer) and the workers'.
std::size_t threads_of(pid_t process) {
  return names_in("/proc/" + std::to_string(process) + "/task").size();
}

// An interrupt while the workers expand states stops them all with the
// process, which ends by its signal as the run with one thread does, keeps
// the previous files and leaves no temporary.
TEST(ParallelExploration, AnInterruptStopsEveryWorkerAndKeepsThePreviousFiles) {
  const std::string directory = make_temporary_directory();
  write_file(directory + "/s1196.blif", read_file(std::string(NETFOLD_TEST_DATA) + "/iscas89/s1196.blif"));
  for (const char* suffix : {".kiss2", ".doc"}) write_file(directory + "/s1196" + suffix, "previous\n");
  const pid_t netfold =
      netfold_test::start_process({netfold_path(), "s1196", "-compact", "-kiss", "-doc", "-j", "2"}, directory);
  ASSERT_GT(netfold, 0);
  int status = 0;
  bool workers_busy = false;
  while (!workers_busy && waitpid(netfold, &status, WNOHANG) == 0)
    workers_busy = threads_of(netfold) >= 3 && has_partial_file(directory);
  ASSERT_TRUE(workers_busy) << "the run ended before its workers started";
  usleep(200 * 1000);
  kill(netfold, SIGINT);
  ASSERT_EQ(waitpid(netfold, &status, 0), netfold);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_FALSE(file_exists("/proc/" + std::to_string(netfold))) << "a thread of the run is left";
  EXPECT_FALSE(has_partial_file(directory));
  for (const char* suffix : {".kiss2", ".doc"}) EXPECT_EQ(read_file(directory + "/s1196" + suffix), "previous\n");
}

#ifndef NETFOLD_SANITIZED_BUILD  // the bound is an address-space cap, which it cannot have
// s1196's table under NETFOLD_MEMORY=210M, with `threads` (the default
// when empty).
run_outcome run_s1196_under_210_mib(const std::string& threads) {
  const std::string directory = make_temporary_directory();
  write_file(directory + "/n.blif", read_file(std::string(NETFOLD_TEST_DATA) + "/iscas89/s1196.blif"));
  std::vector<std::string> arguments{netfold_path(), "n", "-compact", "-kiss"};
  if (!threads.empty()) arguments.insert(arguments.end(), {"-j", threads});
  setenv("NETFOLD_MEMORY", "210M", 1);
  run_outcome outcome{run_process(arguments, directory), {read_file(directory + "/n.kiss2")}};
  unsetenv("NETFOLD_MEMORY");
  return outcome;
}

// A bound that one thread fits and three do not (two take barely more than
// one here): -j 3 stops and says that fewer threads need less; the
// default, which starts threads of its own when there are processors for
// them, finishes as one thread does.
TEST(ParallelExploration, TheDefaultFinishesUnderABoundThatOnlyOneThreadFits) {
  cpu_set_t processors;
  if (sched_getaffinity(0, sizeof(processors), &processors) != 0 || CPU_COUNT(&processors) < 2)
    GTEST_SKIP() << "one processor: the default starts no thread";
  const run_outcome one = run_s1196_under_210_mib("1");
  ASSERT_EQ(one.process.exit_code, 0) << one.process.err;
  const run_outcome three = run_s1196_under_210_mib("3");
  EXPECT_EQ(three.process.exit_code, 1);
  EXPECT_NE(three.process.err.find("with 3 threads, each of which takes memory of its own: fewer threads (-j) "
                                   "would need less; the outputs were not replaced"),
            std::string::npos)
      << three.process.err;
  const run_outcome by_default = run_s1196_under_210_mib("");
  EXPECT_EQ(by_default.process.exit_code, 0) << by_default.process.err;
  EXPECT_TRUE(by_default.process.err == one.process.err) << by_default.process.err;
  EXPECT_TRUE(by_default.files[0] == one.files[0]);
  EXPECT_TRUE(without_timing_figures(by_default.process.out) == without_timing_figures(one.process.out));
}
#endif

// Without -j the threads start one after the other while the run lasts,
// each one taking batches from then on: the files and streams are still
// those of one thread. The register's states, found all at once with 512
// transitions each, keep the threads busy.
TEST(ParallelExploration, TheDefaultsThreadsStartingDuringTheRunGiveTheBytesOfOneThread) {
  const std::string netlist = netfold_test::loaded_register(9);
  const run_outcome one = run_with_threads(netlist, {}, "1");
  ASSERT_EQ(one.process.exit_code, 0) << one.process.err;
  const std::string directory = make_temporary_directory();
  write_file(directory + "/n.blif", netlist);
  std::vector<std::string> arguments{netfold_path(), "n"};
  arguments.insert(arguments.end(), every_format.begin(), every_format.end());
  const ProcessResult by_default = run_process(arguments, directory);
  EXPECT_EQ(by_default.exit_code, 0);
  EXPECT_TRUE(by_default.err == one.process.err);
  EXPECT_TRUE(without_timing_figures(by_default.out) == without_timing_figures(one.process.out));
  for (std::size_t i = 0; i < std::size(output_suffixes); ++i)
    EXPECT_TRUE(read_file(directory + "/n" + output_suffixes[i]) == one.files[i]) << output_suffixes[i];
}

TEST(ParallelExploration, ThreadCountsOutsideOneTo1024AreRefused) {
  const std::string directory = make_temporary_directory();
  write_file(directory + "/n.blif", read_file(std::string(NETFOLD_TEST_DATA) + "/mcnc/lion.blif"));
  for (const char* count : {"0", "1025", "-1", "two", "2x", ""}) {
    std::vector<std::string> arguments{netfold_path(), "n", "-kiss", "-j"};
    if (*count != '\0') arguments.push_back(count);
    const ProcessResult result = run_process(arguments, directory);
    EXPECT_EQ(result.exit_code, 1) << count;
    const std::string expected = *count == '\0' ? "-j lacks its value: give a number of threads from 1 to 1024\n"
                                                 : std::string("-j needs a number of threads from 1 to 1024, not `") +
                                                       count + "'\n";
    EXPECT_EQ(result.err, expected) << count;
    EXPECT_FALSE(file_exists(directory + "/n.kiss2")) << count;
  }
}

}  // namespace
