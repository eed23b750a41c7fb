// netfold-mpi under mpirun against netfold: the same files, streams and exit
// code for one, two and three ranks, the same messages for runs that end
// before the exploration, and a run whose rank is killed, hangs or fails
// ends, saying so, without touching the previous outputs.

#include "support/run_process.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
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

// mpirun refuses root unless told twice; CI runs the tests as root.
class root_may_run_mpi : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("OMPI_ALLOW_RUN_AS_ROOT", "1", 1);
    setenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1", 1);
  }
};
const auto* const mpi_environment = ::testing::AddGlobalTestEnvironment(new root_may_run_mpi);

// -q keeps mpirun's own report of a non-zero exit code off standard error;
// the ranks outnumber the processors of a small machine.
std::vector<std::string> under_mpirun(int ranks, const std::vector<std::string>& arguments) {
  std::vector<std::string> command{MPIRUN, "-q", "--oversubscribe", "-np", std::to_string(ranks), NETFOLD_MPI_EXE};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

std::vector<std::string> under_netfold(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{netfold_path()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

// A directory holding `netlist` (under the test data, without .blif) as
// `base`.blif.
std::string directory_with(const std::string& netlist, const std::string& base) {
  const std::string directory = make_temporary_directory();
  write_file(directory + "/" + base + ".blif", read_file(std::string(NETFOLD_TEST_DATA) + "/" + netlist + ".blif"));
  return directory;
}

const char* const every_file[] = {".doc", ".oc", ".mvk", ".kiss2", ".dot", ".log"};

struct rank_run {
  const char* netlist;
  const char* base;
  const char* options;  ///< besides the formats
  /// The table alone is rendered by the ranks' threads, which then send no
  /// conditions.
  const char* formats = "-doc -oc -morvik -kiss -dot";
};

void PrintTo(const rank_run& run, std::ostream* os) { *os << run.base << " " << run.formats << " " << run.options; }

std::vector<std::string> words_of(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

class RankRuns : public ::testing::TestWithParam<rank_run> {};

TEST_P(RankRuns, EveryFileStreamAndExitCodeAreNetfoldsForOneTwoAndThreeRanks) {
  const rank_run& run = GetParam();
  std::vector<std::string> arguments{run.base};
  for (const std::string& format : words_of(run.formats)) arguments.push_back(format);
  for (const std::string& option : words_of(run.options)) arguments.push_back(option);
  const std::string reference = directory_with(run.netlist, run.base);
  const ProcessResult expected = run_process(under_netfold(arguments), reference);
  ASSERT_EQ(expected.exit_code, 0) << expected.err;
  for (int ranks = 1; ranks <= 3; ++ranks) {
    const std::string directory = directory_with(run.netlist, run.base);
    const ProcessResult result = run_process(under_mpirun(ranks, arguments), directory);
    const std::string what = std::to_string(ranks) + " ranks";
    EXPECT_EQ(result.exit_code, expected.exit_code) << what;
    EXPECT_EQ(result.out, expected.out) << what;
    EXPECT_EQ(result.err, expected.err) << what;
    for (const char* suffix : every_file) {
      const std::string file = std::string("/") + run.base + suffix;
      EXPECT_EQ(read_file(directory + file), read_file(reference + file)) << what << " " << file;
    }
  }
}

// Levels wide enough for every rank to get batches (the threads asked for
// by number start as soon as two states wait), with many conditions per
// state in the split (s298, s386, dk14); registers shown as a vector
// (counter, whose levels of one state stay with rank 0); the minimal
// automaton, made on rank 0 from the transitions the ranks send.
INSTANTIATE_TEST_SUITE_P(PublicNetlists, RankRuns,
                         ::testing::Values(rank_run{"iscas89/s298", "s298", "-j 1"},
                                           rank_run{"iscas89/s298", "s298", "-compact -j 2"},
                                           rank_run{"iscas89/s386", "s386", "-j 1"},
                                           rank_run{"iscas89/s386", "s386", "-compact -j 1"},
                                           rank_run{"mcnc/dk14", "dk14", "-j 2"},
                                           rank_run{"mcnc/dk14", "dk14", "-compact -j 1"},
                                           rank_run{"yosys/counter", "counter", "-compact -j 1"},
                                           rank_run{"iscas89/s298", "s298", "-compact -j 2", "-kiss"},
                                           rank_run{"iscas89/s386", "s386", "-j 2", "-kiss"},
                                           rank_run{"mcnc/dk14", "dk14", "-j 1", "-kiss"},
                                           rank_run{"iscas89/s298", "s298", "-minimize -j 1"},
                                           rank_run{"mcnc/bbara", "bbara", "-minimize -compact -j 2"}));

struct early_end {  // a run that writes no output
  const char* name;
  const char* netlist_text;  ///< written as bad.blif when not null
  const char* arguments;
};

void PrintTo(const early_end& end, std::ostream* os) { *os << end.name; }

class RankRunsWritingNothing : public ::testing::TestWithParam<early_end> {};

// Only rank 0 speaks: netfold's messages appear once, the same exit code,
// and no output file.
TEST_P(RankRunsWritingNothing, SayWhatNetfoldSaysOnceAndLeaveNoFile) {
  const early_end& end = GetParam();
  const std::string reference = make_temporary_directory();
  const std::string directory = make_temporary_directory();
  if (end.netlist_text != nullptr) {
    write_file(reference + "/bad.blif", end.netlist_text);
    write_file(directory + "/bad.blif", end.netlist_text);
  }
  const std::vector<std::string> arguments = words_of(end.arguments);
  const ProcessResult expected = run_process(under_netfold(arguments), reference);
  const ProcessResult result = run_process(under_mpirun(2, arguments), directory);
  EXPECT_EQ(result.exit_code, expected.exit_code);
  EXPECT_EQ(result.out, expected.out);
  EXPECT_EQ(result.err, expected.err);
  EXPECT_EQ(names_in(directory), names_in(reference));
  EXPECT_FALSE(file_exists(directory + "/bad.kiss2"));
}

const char undriven_signal[] = ".model bad\n.inputs a\n.outputs b\n.names a c b\n11 1\n.end\n";

// A shift register whose third latch opens a combinational loop: met from
// a state of the fourth level, which a rank expands first.
const char loop_behind_a_latch[] =
    ".model bad\n.inputs in a\n.outputs z\n.latch d0 q0 0\n.latch d1 q1 0\n.latch d2 q2 0\n.latch g r 0\n"
    ".names in d0\n1 1\n.names q0 d1\n1 1\n.names q1 d2\n1 1\n.names a h g\n11 1\n.names g q2 h\n01 1\n"
    ".names r z\n1 1\n.end\n";

INSTANTIATE_TEST_SUITE_P(
    CommandLinesAndNetlists, RankRunsWritingNothing,
    ::testing::Values(early_end{"NetlistError", undriven_signal, "bad -kiss -j 1"},
                      early_end{"LoopMetDuringTheExploration", loop_behind_a_latch, "bad -kiss -j 1"},
                      early_end{"MissingNetlist", nullptr, "bad -kiss"},
                      early_end{"UnknownOption", undriven_signal, "bad -kiss -frobnicate"},
                      early_end{"Version", nullptr, "-v"}),
    [](const ::testing::TestParamInfo<early_end>& info) { return std::string(info.param.name); });

TEST(RankRunsWritingNothing, ANetlistErrorIsExitCodeOne) {
  const std::string directory = make_temporary_directory();
  write_file(directory + "/bad.blif", undriven_signal);
  const ProcessResult result = run_process(under_mpirun(2, {"bad", "-kiss"}), directory);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("bad.blif"), std::string::npos) << result.err;
}

// A register of `bits` latches shifting in its input: level k holds 2^k
// new states, so every rank gets batches, and 2^bits states in all.
std::string shift_register(int bits) {
  std::string text = ".model shift\n.inputs in\n.outputs out\n";
  for (int i = 0; i < bits; ++i) text += ".latch d" + std::to_string(i) + " q" + std::to_string(i) + " 0\n";
  text += ".names in d0\n1 1\n";
  for (int i = 1; i < bits; ++i) text += ".names q" + std::to_string(i - 1) + " d" + std::to_string(i) + "\n1 1\n";
  return text + ".names q" + std::to_string(bits - 1) + " out\n1 1\n.end\n";
}

pid_t start_process(const std::vector<std::string>& argv, const std::string& directory) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(directory.c_str()) != 0) _exit(127);
  const int nowhere = open("/dev/null", O_RDWR);
  dup2(nowhere, 0);
  dup2(open((directory + "/stdout").c_str(), O_WRONLY | O_CREAT, 0644), 1);
  dup2(open((directory + "/stderr").c_str(), O_WRONLY | O_CREAT, 0644), 2);
  unsetenv("DISPLAY");
  std::vector<char*> args;
  for (const std::string& argument : argv) args.push_back(const_cast<char*>(argument.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

std::string environment_of(pid_t pid) {
  std::string environment = read_file("/proc/" + std::to_string(pid) + "/environ");
  for (char& c : environment)
    if (c == '\0') c = '\n';
  return "\n" + environment;
}

// The child of `launcher` that is rank `rank` of its job; 0 when none is.
pid_t rank_process(pid_t launcher, int rank) {
  DIR* processes = opendir("/proc");
  pid_t found = 0;
  while (dirent* entry = readdir(processes)) {
    const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    if (pid <= 0) continue;
    std::istringstream stat(read_file("/proc/" + std::to_string(pid) + "/stat"));
    std::string field;
    long parent = 0;
    stat >> field >> field >> field >> parent;
    if (parent != launcher) continue;
    if (environment_of(pid).find("\nOMPI_COMM_WORLD_RANK=" + std::to_string(rank) + "\n") != std::string::npos)
      found = pid;
  }
  closedir(processes);
  return found;
}

bool partial_output_exists(const std::string& directory) {
  for (const std::string& name : names_in(directory))
    if (name.find(".partial-") != std::string::npos) return true;
  return false;
}

// The outputs are open and the progress lines of a few hundred states have
// come through: the ranks are expanding batches.
bool exploration_under_way(const std::string& directory) {
  constexpr std::size_t some_progress_lines = 16 << 10;
  return partial_output_exists(directory) && read_file(directory + "/stdout").size() > some_progress_lines;
}

// Whether `pid` is a process that has not ended: neither gone nor a zombie.
bool process_running(pid_t pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t name_end = stat.rfind(')');
  return name_end != std::string::npos && stat.size() > name_end + 2 && stat[name_end + 2] != 'Z';
}

// Waits for `pid` at most `limit`; -1 when it is still running then.
int exit_code_within(pid_t pid, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

TEST(RankFailures, ARankKilledDuringTheExplorationEndsTheRunAndKeepsThePreviousOutputs) {
  const std::string directory = make_temporary_directory();
  write_file(directory + "/shift.blif", shift_register(20));
  write_file(directory + "/shift.kiss2", "previous\n");
  const pid_t launcher =
      start_process(under_mpirun(3, {"shift", "-compact", "-kiss", "-j", "1"}), directory);
  pid_t victim = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (victim == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (exploration_under_way(directory)) victim = rank_process(launcher, 1);
  }
  ASSERT_NE(victim, 0) << "rank 1 was not found while the exploration was under way";
  kill(victim, SIGKILL);
  const int exit_code = exit_code_within(launcher, std::chrono::seconds(60));
  if (exit_code < 0) kill(launcher, SIGKILL);
  ASSERT_GE(exit_code, 0) << "the run did not end";
  EXPECT_NE(exit_code, 0);
  EXPECT_EQ(read_file(directory + "/shift.kiss2"), "previous\n");
  EXPECT_FALSE(partial_output_exists(directory)) << read_file(directory + "/stderr");
}

// How a rank's end shows in the run: rank 1 is killed, or stopped so that
// it hangs with its process still there (as a rank on another machine whose
// death MPI misses). Either way the run ends with a failure rather than
// waiting for ever, rank 0 says once which rank ended and how, netfold's
// earlier lines on standard error are not lost with it, and the previous
// outputs stay.
TEST(RankFailures, ARankThatDiesOrHangsEndsTheRunWithWhatRankZeroSaid) {
  struct rank_end {
    const char* what;
    int signal_number;
    const char* message;  ///< what rank 0 must say of rank 1
  };
  const rank_end cases[] = {
      {"killed", SIGKILL, "its process no longer exists"},
      {"hung", SIGSTOP, "sent nothing for 3 seconds"},
  };
  for (const rank_end& end : cases) {
    const std::string directory = make_temporary_directory();
    write_file(directory + "/shift.blif", shift_register(20));
    write_file(directory + "/shift.kiss2", "previous\n");
    std::vector<std::string> command{MPIRUN, "-q", "--oversubscribe", "-x", "NETFOLD_RANK_SILENCE_SECONDS=3",
                                     "-np", "3", NETFOLD_MPI_EXE, "shift", "-compact", "-kiss", "-j", "1"};
    const pid_t launcher = start_process(command, directory);
    pid_t victim = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (victim == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (exploration_under_way(directory)) victim = rank_process(launcher, 1);
    }
    ASSERT_NE(victim, 0) << end.what << ": rank 1 was not found while the exploration was under way";
    const pid_t rank_zero = rank_process(launcher, 0);
    kill(victim, end.signal_number);
    // Once rank 0 has given the stopped rank up, the rank may go on: the
    // launcher of this Open MPI at times deadlocks in its own finalisation
    // when it must end a stopped process.
    if (end.signal_number == SIGSTOP) {
      const auto given_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (read_file(directory + "/stderr").find(end.message) == std::string::npos &&
             std::chrono::steady_clock::now() < given_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      kill(victim, SIGCONT);
    }
    const int exit_code = exit_code_within(launcher, std::chrono::seconds(60));
    // This Open MPI's launcher at times deadlocks in its own finalisation
    // once every rank has ended; the run has ended then all the same.
    const bool launcher_hung_after_the_ranks = exit_code < 0 && !process_running(rank_zero);
    if (exit_code < 0) {
      kill(victim, SIGKILL);
      kill(launcher, SIGKILL);
      waitpid(launcher, nullptr, 0);
    }
    const std::string err = read_file(directory + "/stderr");
    if (launcher_hung_after_the_ranks) std::cout << end.what << ": mpirun hung after every rank had ended\n";
    ASSERT_TRUE(exit_code >= 0 || launcher_hung_after_the_ranks) << end.what << ": the run did not end\n" << err;
    EXPECT_NE(exit_code, 0) << end.what;
    EXPECT_NE(err.find("parsing terminated ...\n"), std::string::npos)
        << end.what << ": the lines written before are lost\n" << err;
    const std::string named = "rank 1 (pid " + std::to_string(victim) + " on ";
    EXPECT_NE(err.find(named), std::string::npos) << end.what << "\n" << err;
    EXPECT_EQ(err.find(named), err.rfind(named)) << end.what << ": said once\n" << err;
    EXPECT_NE(err.find(end.message), std::string::npos) << end.what << "\n" << err;
    EXPECT_NE(err.find("the outputs were not replaced"), std::string::npos) << end.what << "\n" << err;
    EXPECT_EQ(read_file(directory + "/shift.kiss2"), "previous\n") << end.what;
    EXPECT_FALSE(partial_output_exists(directory)) << end.what << "\n" << err;
  }
}

// A rank's result that is longer than one message may be comes in parts:
// with parts of a few hundred bytes, the run is still netfold's.
TEST(RankRunsInParts, ResultsLongerThanAMessageComeInPartsAndMakeNetfoldsFiles) {
  const std::vector<std::string> arguments{"s298", "-kiss", "-doc", "-j", "1"};
  const std::string reference = directory_with("iscas89/s298", "s298");
  const ProcessResult expected = run_process(under_netfold(arguments), reference);
  ASSERT_EQ(expected.exit_code, 0) << expected.err;
  for (const char* part_bytes : {"1", "300"}) {
    const std::string directory = directory_with("iscas89/s298", "s298");
    std::vector<std::string> command{MPIRUN, "-q", "--oversubscribe", "-x",
                                     std::string("NETFOLD_RANK_MESSAGE_BYTES=") + part_bytes, "-np", "3",
                                     NETFOLD_MPI_EXE};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const ProcessResult result = run_process(command, directory);
    EXPECT_EQ(result.exit_code, 0) << part_bytes << "\n" << result.err;
    EXPECT_EQ(result.err, expected.err) << part_bytes;
    for (const char* suffix : {".kiss2", ".doc"})
      EXPECT_EQ(read_file(directory + "/s298" + suffix), read_file(reference + "/s298" + suffix))
          << part_bytes << " " << suffix;
  }
}

// However small NETFOLD_MEMORY, rank 0 ends as netfold does: the
// out-of-memory message naming the bound as it was set, exit code 1 and the
// previous outputs as they were.
TEST(RankRunsWritingNothing, ABoundOfAnySizeEndsWithNetfoldsOutOfMemoryMessage) {
  struct Case {
    const char* variable;
    const char* bound;  // as the message names it
  };
  const Case cases[] = {{"1", "1 byte"}, {"1K", "1 KiB"}, {"1M", "1 MiB"}, {"2M", "2 MiB"}};
  for (const Case& c : cases) {
    const std::string directory = directory_with("../driver/golden/tog", "tog");
    write_file(directory + "/tog.kiss2", "previous\n");
    setenv("NETFOLD_MEMORY", c.variable, 1);
    std::vector<std::string> command{MPIRUN, "-q", "--oversubscribe", "-x", "NETFOLD_MEMORY", "-np", "2",
                                     NETFOLD_MPI_EXE, "tog", "-kiss", "-j", "1"};
    const ProcessResult result = run_process(command, directory);
    unsetenv("NETFOLD_MEMORY");
    EXPECT_EQ(result.exit_code, 1) << c.variable << "\n" << result.err;
    const std::regex message("\nnetfold: out of memory while processing tog.blif: [^\n]* took [0-9]+ MiB of the " +
                             std::string(c.bound) +
                             " this run may use \\(set with NETFOLD_MEMORY\\); the outputs were not replaced\n$");
    EXPECT_TRUE(std::regex_search("\n" + result.err, message)) << c.variable << "\n" << result.err;
    EXPECT_EQ(result.err.find("terminate"), std::string::npos) << c.variable;
    EXPECT_EQ(read_file(directory + "/tog.kiss2"), "previous\n") << c.variable;
    EXPECT_FALSE(partial_output_exists(directory)) << c.variable;
  }
}

}  // namespace

namespace {

// mpirun with rank 0 as usual and rank 1 started by `sh` with
// `environment` (NAME=value words) of its own and the probe preloaded
// (rank_probe.cpp).
std::vector<std::string> with_rank_one_probed(const std::string& environment, const std::string& mpirun_options,
                                              const std::vector<std::string>& arguments) {
  std::vector<std::string> command{MPIRUN, "-q", "--oversubscribe"};
  for (const std::string& option : words_of(mpirun_options)) command.push_back(option);
  command.insert(command.end(), {"-np", "1", NETFOLD_MPI_EXE});
  command.insert(command.end(), arguments.begin(), arguments.end());
  command.insert(command.end(), {":", "-np", "1", "sh", "-c",
                                 environment + " LD_PRELOAD=" + RANK_PROBE + " exec \"$0\" \"$@\"",
                                 NETFOLD_MPI_EXE});
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

// How a job started with start_process ended, waiting at most `limit`.
// This Open MPI's launcher at times deadlocks in its own finalisation once
// every rank has ended; the run has ended then all the same, and `exit_code`
// stays -1.
struct job_end {
  int exit_code = -1;
  bool ended = false;
  std::string err;
};

job_end wait_for_job(pid_t launcher, const std::string& directory, std::chrono::seconds limit) {
  job_end end;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  pid_t rank_zero = 0;
  while (end.exit_code < 0 && std::chrono::steady_clock::now() < deadline) {
    if (rank_zero == 0) rank_zero = rank_process(launcher, 0);
    end.exit_code = exit_code_within(launcher, std::chrono::seconds(1));
  }
  end.ended = end.exit_code >= 0 || (rank_zero != 0 && !process_running(rank_zero));
  if (end.exit_code < 0) {
    if (end.ended) std::cout << "mpirun hung after every rank had ended\n";
    kill(launcher, SIGKILL);
    waitpid(launcher, nullptr, 0);
  }
  end.err = read_file(directory + "/stderr");
  return end;
}

}  // namespace

// A rank but 0 that fails exits with 1, and rank 0 says which rank, where,
// and what happened. MPI ends on the thread that started it even when a
// thread of another kind calls exit() (the reader, the forest and the BDD
// package end the process so on errors they cannot go on from): while the
// rank waits for the run, or while it expands states. A rank whose threads
// find no room for their stacks under the bound has run out of memory too,
// whatever room a thread that failed to start had been given for its stack.
TEST(RankFailures, ARankThatFailsExitsWithOneAndEndsMpiOnItsFirstThread) {
  enum class exit_called { never, at_start, during_exploration };
  struct rank_failure {
    const char* what;
    const char* environment;  ///< of rank 1
    exit_called exit_from_another_thread;
    const char* message;  ///< what rank 0 must say of rank 1
  };
  const char ended_by_exit[] = "it ended on an error met while reading the netlist or expanding states";
  const rank_failure cases[] = {
      // Whether 1 KiB runs out while reading or once the states are
      // expanded depends on the free heap the rank starts with.
      {"out of memory", "NETFOLD_MEMORY=1K", exit_called::never, "it may use (set with NETFOLD_MEMORY) while "},
      {"no room for a thread's stack", "NETFOLD_MEMORY=1G RANK_PROBE_NO_ROOM_FOR_THREADS=1", exit_called::never,
       "it may use (set with NETFOLD_MEMORY) while reading"},
      {"a thread that fails to start, no room for its stack", "NETFOLD_MEMORY=200M RANK_PROBE_THREADS_FAIL=1",
       exit_called::never, "it may use (set with NETFOLD_MEMORY) while reading"},
      {"exit() while waiting for the run", "RANK_PROBE_EXIT_WHEN=go", exit_called::at_start, ended_by_exit},
      {"exit() while expanding", "RANK_PROBE_EXIT_WHEN=go", exit_called::during_exploration, ended_by_exit},
  };
  for (const rank_failure& failure : cases) {
    const std::string directory = make_temporary_directory();
    write_file(directory + "/shift.blif", shift_register(20));
    write_file(directory + "/shift.kiss2", "previous\n");
    if (failure.exit_from_another_thread == exit_called::at_start) write_file(directory + "/go", "");
    const pid_t launcher = start_process(
        with_rank_one_probed(std::string(failure.environment) + " RANK_PROBE_RECORD=record", "",
                             {"shift", "-compact", "-kiss", "-j", "1"}),
        directory);
    if (failure.exit_from_another_thread == exit_called::during_exploration) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!exploration_under_way(directory) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ASSERT_TRUE(exploration_under_way(directory)) << failure.what << "\n" << read_file(directory + "/stderr");
      write_file(directory + "/go", "");
    }
    const job_end end = wait_for_job(launcher, directory, std::chrono::seconds(60));
    ASSERT_TRUE(end.ended) << failure.what << ": the run did not end\n" << end.err;
    if (end.exit_code >= 0) {
      EXPECT_EQ(end.exit_code, 1) << failure.what << "\n" << end.err;
    }
    const std::string record = read_file(directory + "/record");
    EXPECT_NE(record.find("finalized on the thread that started MPI\n"), std::string::npos)
        << failure.what << ": " << record;
    EXPECT_NE(record.find("exit code 1\n"), std::string::npos) << failure.what << ": " << record;
    const std::regex named("netfold: the exploration of shift.blif stopped: rank 1 \\(pid [0-9]+ on [^)]+\\): ");
    EXPECT_TRUE(std::regex_search(end.err, named)) << failure.what << "\n" << end.err;
    EXPECT_EQ(end.err.find("rank 1 "), end.err.rfind("rank 1 ")) << failure.what << ": said once\n" << end.err;
    EXPECT_NE(end.err.find(failure.message), std::string::npos) << failure.what << "\n" << end.err;
    EXPECT_NE(end.err.find("; the outputs were not replaced\n"), std::string::npos) << failure.what << "\n" << end.err;
    EXPECT_NE(end.err.find("parsing terminated ...\n"), std::string::npos) << failure.what << "\n" << end.err;
    EXPECT_TRUE(read_file(directory + "/shift.kiss2") == "previous\n") << failure.what << ": replaced";
    EXPECT_FALSE(partial_output_exists(directory)) << failure.what;
  }
}

// A rank that hangs while it reads the netlist, before it has said
// anything, ends the run once the silence bound has passed, as one that
// hangs while expanding states does.
TEST(RankFailures, ARankThatHangsWhileReadingTheNetlistEndsTheRunAfterTheSilenceBound) {
  const std::string directory = directory_with("iscas89/s298", "s298");
  write_file(directory + "/s298.kiss2", "previous\n");
  const auto started = std::chrono::steady_clock::now();
  const pid_t launcher =
      start_process(with_rank_one_probed("RANK_PROBE_HANG_SECONDS=600", "-x NETFOLD_RANK_SILENCE_SECONDS=3",
                                         {"s298", "-kiss", "-j", "1"}),
                    directory);
  const job_end end = wait_for_job(launcher, directory, std::chrono::seconds(60));
  ASSERT_TRUE(end.ended) << "the run did not end\n" << end.err;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
  if (end.exit_code >= 0) {
    EXPECT_EQ(end.exit_code, 1) << end.err;
  }
  EXPECT_NE(end.err.find("\nnetfold: the exploration of s298.blif stopped: rank 1: it sent nothing for 3 seconds, "
                         "not even that it was still working; its process may hang; the outputs were not replaced\n"),
            std::string::npos)
      << end.err;
  EXPECT_TRUE(read_file(directory + "/s298.kiss2") == "previous\n") << "replaced";
  EXPECT_FALSE(partial_output_exists(directory));
}

// The command line and the netlist go to the ranks in parts, as long results
// come back: with parts of 300 bytes, s298's text takes dozens of broadcasts, and
// the run is still netfold's.
TEST(RankRunsInParts, TheNetlistGoesToTheRanksInPartsAndIsReadTheSame) {
  const std::vector<std::string> arguments{"s298", "-kiss", "-doc", "-j", "1"};
  const std::string reference = directory_with("iscas89/s298", "s298");
  const ProcessResult expected = run_process(under_netfold(arguments), reference);
  ASSERT_EQ(expected.exit_code, 0) << expected.err;
  const std::string directory = directory_with("iscas89/s298", "s298");
  const pid_t launcher = start_process(
      with_rank_one_probed("RANK_PROBE_RECORD=record", "-x NETFOLD_RANK_MESSAGE_BYTES=300", arguments), directory);
  const job_end end = wait_for_job(launcher, directory, std::chrono::seconds(120));
  ASSERT_TRUE(end.ended) << "the run did not end\n" << end.err;
  if (end.exit_code >= 0) {
    EXPECT_EQ(end.exit_code, 0) << end.err;
  }
  EXPECT_EQ(end.err, expected.err);
  for (const char* suffix : {".kiss2", ".doc"})
    EXPECT_TRUE(read_file(directory + "/s298" + suffix) == read_file(reference + "/s298" + suffix)) << suffix;
  const std::string record = read_file(directory + "/record");
  EXPECT_NE(record.find("exit code 0\n"), std::string::npos) << record;
  std::smatch broadcasts;
  ASSERT_TRUE(std::regex_search(record, broadcasts, std::regex("broadcasts ([0-9]+)\n"))) << record;
  const std::size_t netlist_bytes = read_file(reference + "/s298.blif").size();
  EXPECT_GT(std::stoul(broadcasts[1]), netlist_bytes / 300) << record;
}
