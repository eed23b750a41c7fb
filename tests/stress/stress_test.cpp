// Deep and wide netlists: netfold completes them, or stops with its message
// and a non-zero exit code; never a stack overflow or a time that grows
// faster than the netlist.

#include "stress_netlists.h"
#include "support/run_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define NETFOLD_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NETFOLD_ADDRESS_SANITIZER 1
#endif
#endif

using netfold_test::file_exists;
using netfold_test::make_temporary_directory;
using netfold_test::netfold_path;
using netfold_test::ProcessResult;
using netfold_test::read_file;
using netfold_test::run_process;
using netfold_test::write_file;

namespace {

// The sanitizers make the runs tens of times slower; their builds check the
// same shapes at a tenth of the size.
#ifdef NETFOLD_ADDRESS_SANITIZER
constexpr int size_divisor = 10;
#else
constexpr int size_divisor = 1;
#endif

struct timed_run {
  ProcessResult result;
  double seconds;
};

// Runs netfold on `netlist` as n.blif with all three outputs.
timed_run run_on(const std::string& directory, const std::string& netlist) {
  write_file(directory + "/n.blif", netlist);
  auto start = std::chrono::steady_clock::now();
  ProcessResult result = run_process({netfold_path(), "n", "-doc", "-oc", "-morvik"}, directory);
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return {result, elapsed.count()};
}

std::string tail_of(const std::string& text) {
  return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

struct completing_case {
  const char* name;
  std::function<std::string()> netlist;
  int states;  // reachable states the listing must report
};

// Each of these used to need one stack frame or one pass per signal; they
// complete in seconds.
TEST(StressNetlists, DeepAndWideNetlistsComplete) {
  const completing_case cases[] = {
      {"100000 chained buffers", [] { return netfold_stress::buffer_chain(100000 / size_divisor); }, 1},
      {"a table of 100000 rows", [] { return netfold_stress::long_table(17, 100000 / size_divisor); }, 1},
      {"5000 latches", [] { return netfold_stress::latch_bank(5000); }, 2},
      {"names of 10000 characters", [] { return netfold_stress::long_names(10000 / size_divisor); }, 2},
  };
  for (const completing_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string directory = make_temporary_directory();
    timed_run run = run_on(directory, c.netlist());
    EXPECT_EQ(run.result.exit_code, 0) << tail_of(run.result.err);
    EXPECT_NE(run.result.out.find("GENERATION TERMINATED ..."), std::string::npos);
    std::string doc = read_file(directory + "/n.doc");
    EXPECT_NE(doc.find("nombre d'etats: " + std::to_string(c.states + 1) + " initial"), std::string::npos)
        << doc.substr(0, 2000);
    EXPECT_FALSE(read_file(directory + "/n.oc").empty());
    EXPECT_FALSE(read_file(directory + "/n.mvk").empty());
    EXPECT_LT(run.seconds, 60.0);
  }
}

// Long names pass through every writer whole.
TEST(StressNetlists, LongNamesReachTheOutputsWhole) {
  std::string directory = make_temporary_directory();
  const int length = 10000 / size_divisor;
  timed_run run = run_on(directory, netfold_stress::long_names(length));
  ASSERT_EQ(run.result.exit_code, 0) << tail_of(run.result.err);
  const std::string input_name = std::string(length - 1, 'e') + "x";
  for (const char* suffix : {".doc", ".oc", ".mvk"})
    EXPECT_NE(read_file(directory + "/n" + suffix).find(input_name), std::string::npos) << suffix;
}

// The trace prints every split condition as its prime implicants, whose
// computation grows exponentially with the inputs of a table. With 2000
// inputs the run cannot complete; under a memory cap it stops with the
// out-of-memory message instead of being killed.
TEST(StressNetlists, TwoThousandInputsOnOneTableStopWithTheMemoryMessage) {
#ifdef NETFOLD_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit under the cap";
#endif
  std::string directory = make_temporary_directory();
  write_file(directory + "/n.blif", netfold_stress::wide_table(2000));
  auto start = std::chrono::steady_clock::now();
  ProcessResult result = netfold_test::run_in_child([&] {
    struct rlimit limit = {1UL << 30, 1UL << 30};
    setrlimit(RLIMIT_AS, &limit);
    if (chdir(directory.c_str()) != 0) _exit(126);
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    std::string path = netfold_path();
    execl(path.c_str(), path.c_str(), "n", "-doc", static_cast<char*>(nullptr));
    _exit(127);
  });
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("netfold: out of memory while processing n.blif"), std::string::npos)
      << tail_of(result.err);
  EXPECT_FALSE(file_exists(directory + "/n.doc"));
  EXPECT_LT(elapsed.count(), 120.0);
}

}  // namespace
