#include "driver/memory_limit.h"

#include "support/run_process.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

using netfold_test::file_exists;
using netfold_test::make_temporary_directory;
using netfold_test::names_in;
using netfold_test::netfold_path;
using netfold_test::ProcessResult;
using netfold_test::read_file;
using netfold_test::run_in_child;
using netfold_test::write_file;

// The last two cases sit at the top of the range: 2^64 - 1 as plain bytes, and 16777215T, which is
// (2^24 - 1) * 2^40 = 2^64 - 2^40, the largest whole number of T that fits in 64 bits. Both cases
// of the unit letter are accepted.
TEST(MemorySize, ReadsBytesOrANumberWithABinaryUnit) {
  struct Case {
    const char* text;
    std::uint64_t bytes;
  };
  const Case cases[] = {
      {"1", 1},
      {"1500000", 1500000},
      {"64k", 64ull << 10},
      {"512M", 512ull << 20},
      {"2g", 2ull << 30},
      {"3T", 3ull << 40},
      {"18446744073709551615", 18446744073709551615ull},
      {"16777215T", 16777215ull << 40},
  };
  for (const Case& c : cases) {
    std::uint64_t bytes = 0;
    EXPECT_TRUE(parse_memory_size(c.text, bytes)) << c.text;
    EXPECT_EQ(bytes, c.bytes) << c.text;
  }
}

// Zero is refused with or without a unit, as are signs, fractions, surrounding or inner spaces and
// a second unit letter. 16777216T is 2^24 * 2^40 = 2^64, one more than the type can hold, so an
// unchecked shift would wrap it to 0.
TEST(MemorySize, RefusesAnythingElseAndLeavesTheValue) {
  const char* const texts[] = {"",    "0",     "0M",     "M",   "-5",  "1.5G", "12x", "2GB",
                               " 2G", "2G ",   "2 G",    "+3",  "max", "18446744073709551616",
                               "16777216T"};
  for (const char* text : texts) {
    // A start value that none of the texts spells, so a parser that stores a partial result or a
    // zero before failing is caught.
    std::uint64_t bytes = 7;
    EXPECT_FALSE(parse_memory_size(text, bytes)) << text;
    EXPECT_EQ(bytes, 7u) << text;
  }
}

TEST(MemorySize, ASizeBeyondTwoToTheSixtyFourIsTooLargeRatherThanMalformed) {
  struct Case {
    const char* text;
    bool too_large;
  };
  // The text with leading zeros has the value 2^64, so it counts as too large for its value.
  // 99999999999TB has a number that is too large as well, but its bad suffix makes it malformed,
  // and so the answer is false.
  const Case cases[] = {
      {"99999999999T", true},         {"16777216T", true}, {"18446744073709551616", true},
      {"000000000000000000000000000018446744073709551616", true},
      {"18446744073709551615", false}, {"16777215T", false}, {"2G", false},
      {"0", false},                    {"12x", false},      {"99999999999TB", false},
  };
  for (const Case& c : cases) EXPECT_EQ(memory_size_too_large(c.text), c.too_large) << c.text;
}

// The middle case shows the share: 1200000 KiB shifted left by 4 instead of 10 is a sixty-fourth
// of the limit, 19200000 bytes. 64 GiB / 64 just reaches the 1 GiB ceiling. 256 MiB / 64 would be
// 4 MiB, so the 8 MiB floor applies, and it holds even where the limit itself is only 1 MiB.
TEST(ThreadStack, AGibibyteUnlessTheAddressSpaceLimitMakesThatALargeShare) {
  struct Case {
    std::uint64_t address_space_limit;
    std::size_t stack;
  };
  const Case cases[] = {
      {~std::uint64_t(0), std::size_t(1) << 30},
      {std::uint64_t(64) << 30, std::size_t(1) << 30},
      {std::uint64_t(1200000) << 10, std::size_t(1200000) << 4},  // ulimit -v 1200000
      {std::uint64_t(256) << 20, std::size_t(8) << 20},
      {std::uint64_t(1) << 20, std::size_t(8) << 20},
  };
  for (const Case& c : cases)
    EXPECT_EQ(thread_stack_size_within(c.address_space_limit), c.stack) << c.address_space_limit;
}

// The expected order is part of the check: within a hierarchy the process's own cgroup comes
// first, then each parent, ending at the mount point.
TEST(CgroupMemoryLimit, FilesOfTheCgroupAndItsAncestorsUpToTheMountRoot) {
  // In a mountinfo line the fourth field is the directory of the filesystem that is mounted and
  // the fifth is the mount point. The filesystem type and its options, which name the v1
  // controllers, follow the lone dash.
  const std::string v2_mount = "30 23 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n";
  // The memory line carries an optional field, shared:9, which the other two lack, so the type
  // cannot be found by counting fields from the left. The cpu mount must be passed over because
  // its options do not name memory.
  const std::string v1_mounts =
      "32 31 0:29 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
      "35 31 0:32 / /sys/fs/cgroup/memory rw,relatime shared:9 - cgroup cgroup rw,memory\n"
      "41 31 0:38 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
  // Here the mount shows only the subtree /docker/ab12, so that prefix has to come off the cgroup
  // path: /docker/ab12 itself maps to the mount point, and no parent is visible above it.
  const std::string docker_v1 =
      "35 31 0:32 /docker/ab12 /sys/fs/cgroup/memory ro,relatime - cgroup cgroup rw,cpuset,memory\n";
  struct Case {
    const char* what;
    std::string self_cgroup;
    std::string mountinfo;
    std::vector<std::string> files;
  };
  // With both hierarchies present the v2 file is expected first, although its 0:: entry comes last
  // in the cgroup list. A cgroup that does not lie under the mount's root still yields the file at
  // the mount point. An entry without a matching mount yields nothing.
  const Case cases[] = {
      {"v2, nested",
       "0::/user.slice/user-1000.slice/session-2.scope\n",
       "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n" + v2_mount,
       {"/sys/fs/cgroup/user.slice/user-1000.slice/session-2.scope/memory.max",
        "/sys/fs/cgroup/user.slice/user-1000.slice/memory.max", "/sys/fs/cgroup/user.slice/memory.max",
        "/sys/fs/cgroup/memory.max"}},
      {"v2, own namespace", "0::/\n", v2_mount, {"/sys/fs/cgroup/memory.max"}},
      {"v1 memory beside an empty v2 hierarchy",
       "9:name=systemd:/\n4:memory:/process_api/502f\n1:cpu:/\n0::/\n",
       v1_mounts,
       {"/sys/fs/cgroup/unified/memory.max", "/sys/fs/cgroup/memory/process_api/502f/memory.limit_in_bytes",
        "/sys/fs/cgroup/memory/process_api/memory.limit_in_bytes",
        "/sys/fs/cgroup/memory/memory.limit_in_bytes"}},
      {"v1 in a container that mounts its own cgroup only",
       "5:cpuset,memory:/docker/ab12\n",
       docker_v1,
       {"/sys/fs/cgroup/memory/memory.limit_in_bytes"}},
      {"a cgroup outside the mount's root", "5:memory:/elsewhere\n", docker_v1,
       {"/sys/fs/cgroup/memory/memory.limit_in_bytes"}},
      {"no memory controller mounted", "4:memory:/a\n0::/b\n", "32 31 0:29 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n",
       {}},
      {"nothing known", "", "", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cgroup_memory_limit_files(c.self_cgroup, c.mountinfo), c.files) << c.what;
}

TEST(DefaultMemoryBound, LeavesAnEighthOfPhysicalMemoryAtLeast) {
  // Each factor is widened before the multiplication, so the product is formed in 64 bits even
  // where long is narrower.
  const std::uint64_t physical =
      static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<std::uint64_t>(sysconf(_SC_PAGE_SIZE));
  const std::uint64_t bound = default_memory_bound().bytes;
  EXPECT_GT(bound, 0u);
  // On a machine with 8 GiB the bound may be at most 7 GiB. This is an upper limit and not an
  // equality, so a lower bound also passes.
  EXPECT_LE(bound, physical - physical / 8);
}

namespace {

// An n-bit binary counter with an enable input: 2^n states, each explored
// with two transitions, and nothing else to make them cheap to hold.
std::string counter_netlist(int bits) {
  // Needs at least one bit, because the last line names latch bits - 1. With two bits, state q1 q0
  // = 01 and en = 1: c0 = 1, c1 = c0 AND q0 = 1, n0 = 1 XOR 1 = 0 and n1 = 0 XOR 1 = 1, so the
  // next state is 10. With en = 0 every carry is 0 and the state stays.
  std::string text = ".model counter\n.inputs en\n.outputs top\n";
  for (int i = 0; i < bits; ++i) text += ".latch n" + std::to_string(i) + " q" + std::to_string(i) + " 0\n";
  text += ".names en c0\n1 1\n";
  // Carry into bit i: set only when the carry into the bit below and that bit are both 1.
  for (int i = 1; i < bits; ++i)
    text += ".names c" + std::to_string(i - 1) + " q" + std::to_string(i - 1) + " c" + std::to_string(i) + "\n11 1\n";
  // Next value of bit i is the exclusive or of the bit and its carry, written as the two rows
  // where they differ.
  for (int i = 0; i < bits; ++i)
    text += ".names q" + std::to_string(i) + " c" + std::to_string(i) + " n" + std::to_string(i) + "\n10 1\n01 1\n";
  text += ".names q" + std::to_string(bits - 1) + " top\n1 1\n.end\n";
  return text;
}

}  // namespace

TEST(MemoryBound, AnUnreadableBoundIsRefusedBeforeAnyFileIsTouched) {
  const std::string not_a_size = " is not a size: give bytes, or a number followed by K, M, G or T (2G, 512M)\n";
  const std::string too_large = " is too large: a size is at most 2^64 - 1 bytes (just under 16777216T)\n";
  struct Case {
    const char* value;
    const std::string& why;
  };
  const Case cases[] = {{"12x", not_a_size},           {"0", not_a_size},
                        {"1.5G", not_a_size},          {"99999999999T", too_large},
                        {"18446744073709551616", too_large}};
  const std::string previous_kiss = ".i 1\n.o 1\n";
  for (const Case& c : cases) {
    const std::string directory = make_temporary_directory();
    write_file(directory + "/counter.blif", counter_netlist(4));
    write_file(directory + "/counter.kiss2", previous_kiss);
    ProcessResult result = run_in_child([&] {
      setenv("NETFOLD_MEMORY", c.value, 1);
      // Exit codes 126 and 127 keep a failed chdir or exec apart from the 1 expected of the
      // program. _exit leaves without running the exit handlers the child shares with the test
      // process.
      if (chdir(directory.c_str()) != 0) _exit(126);
      execl(netfold_path().c_str(), "netfold", "counter", "-kiss", static_cast<char*>(nullptr));
      _exit(127);
    });
    EXPECT_EQ(result.exit_code, 1) << c.value;
    // Compares the whole of standard error, so nothing may be printed before or after the refusal.
    EXPECT_EQ(result.err, std::string("netfold: NETFOLD_MEMORY=") + c.value + c.why);
    EXPECT_EQ(read_file(directory + "/counter.kiss2"), previous_kiss) << c.value;
    // No counter.log either: the refusal comes before the log is created, unlike in a run that
    // stops at its bound later.
    EXPECT_EQ(names_in(directory), (std::vector<std::string>{"counter.blif", "counter.kiss2"})) << c.value;
  }
}

#ifndef NETFOLD_SANITIZED_BUILD  // the bound is an address-space cap, which it cannot have
// A run that reaches its memory bound, set by the variable or by a lower
// ulimit -v, stops with how far it went and what that took, exit code 1,
// and the outputs of an earlier run exactly as they were.
TEST(MemoryBound, ARunReachingItsBoundStopsAndKeepsThePreviousOutputs) {
  struct Case {
    const char* what;
    const char* variable;     // NETFOLD_MEMORY, or null
    rlim_t address_space_cap;  // ulimit -v in bytes, or RLIM_INFINITY
    std::uint64_t bound_mib;   // the largest bound the message may name
    const char* origin;        // where the message says the bound comes from
  };
  // In the last case both limits are set and the smaller one, 40 MiB, must be the one enforced and
  // named.
  const Case cases[] = {
      {"NETFOLD_MEMORY", "40M", RLIM_INFINITY, 40, "set with NETFOLD_MEMORY"},
      {"ulimit -v", nullptr, rlim_t(96) << 20, 96, "set by the address-space limit, ulimit -v"},
      {"ulimit -v above NETFOLD_MEMORY", "40M", rlim_t(256) << 20, 40, "set with NETFOLD_MEMORY"},
  };
  const std::string previous_doc = "an earlier listing\n";
  const std::string previous_kiss = ".i 1\n.o 1\n";
  for (const Case& c : cases) {
    const std::string directory = make_temporary_directory();
    // 2^23 states, whose packed latch vectors alone take 64 MiB: more than
    // the bounds below hold.
    write_file(directory + "/counter.blif", counter_netlist(23));
    write_file(directory + "/counter.doc", previous_doc);
    write_file(directory + "/counter.kiss2", previous_kiss);
    ProcessResult result = run_in_child([&] {
      if (c.variable != nullptr) setenv("NETFOLD_MEMORY", c.variable, 1);
      // Soft and hard limit are both lowered, so the program cannot raise its own again. The limit
      // survives the exec and covers the program from its start.
      struct rlimit limit = {c.address_space_cap, c.address_space_cap};
      setrlimit(RLIMIT_AS, &limit);
      if (chdir(directory.c_str()) != 0) _exit(126);
      execl(netfold_path().c_str(), "netfold", "counter", "-compact", "-doc", "-kiss",
            static_cast<char*>(nullptr));
      _exit(127);
    });
    EXPECT_EQ(result.exit_code, 1) << c.what;
    std::smatch match;
    // The captures are, in order, states explored, states found, MiB taken and the MiB of the
    // bound.
    const std::regex message(
        "netfold: out of memory while processing counter.blif: ([0-9]+) states explored \\(([0-9]+) found\\) "
        "took ([0-9]+) MiB of the ([0-9]+) MiB this run may use \\(" + std::string(c.origin) +
        "\\); the outputs were not replaced\n$");
    // Must be an ASSERT: without a match the groups below are empty and std::stoul would throw.
    ASSERT_TRUE(std::regex_search(result.err, match, message)) << c.what << "\n" << result.err;
    EXPECT_GT(std::stoul(match[1]), 1000u) << c.what;
    // Strictly greater, because a run cut short still has states it found but had not yet
    // explored.
    EXPECT_GT(std::stoul(match[2]), std::stoul(match[1])) << c.what;
    // The amount taken may be reported as up to one MiB above the bound.
    EXPECT_LE(std::stoul(match[3]), std::stoul(match[4]) + 1) << c.what;
    EXPECT_LE(std::stoul(match[4]), c.bound_mib) << c.what;
    EXPECT_EQ(read_file(directory + "/counter.doc"), previous_doc) << c.what;
    EXPECT_EQ(read_file(directory + "/counter.kiss2"), previous_kiss) << c.what;
    // The log is the only new name allowed, so a partly written output left under a temporary name
    // would fail here.
    EXPECT_EQ(names_in(directory),
              (std::vector<std::string>{"counter.blif", "counter.doc", "counter.kiss2", "counter.log"}))
        << c.what;
  }
}

// However small the bound, even below what the program takes to start, the
// run ends with the out-of-memory message, never by std::terminate, and
// names the bound as it was set.
TEST(MemoryBound, ABoundOfAnySizeEndsWithTheOutOfMemoryMessage) {
  struct Case {
    const char* variable;
    const char* bound;  // as the message names it
  };
  const Case cases[] = {{"1", "1 byte"}, {"1K", "1 KiB"}, {"100K", "100 KiB"}, {"1M", "1 MiB"}, {"2M", "2 MiB"}};
  const std::string netlist = read_file(std::string(NETFOLD_TEST_DATA) + "/../driver/golden/tog.blif");
  const std::string previous_doc = "an earlier listing\n";
  for (const Case& c : cases) {
    for (const char* threads : {"1", "2"}) {
      const std::string what = std::string(c.variable) + " -j " + threads;
      const std::string directory = make_temporary_directory();
      write_file(directory + "/tog.blif", netlist);
      write_file(directory + "/tog.doc", previous_doc);
      ProcessResult result = run_in_child([&] {
        setenv("NETFOLD_MEMORY", c.variable, 1);
        if (chdir(directory.c_str()) != 0) _exit(126);
        execl(netfold_path().c_str(), "netfold", "tog", "-doc", "-kiss", "-j", threads, static_cast<char*>(nullptr));
        _exit(127);
      });
      EXPECT_EQ(result.exit_code, 1) << what << "\n" << result.err;
      // The pattern starts with a newline, and one is put before the captured text when searching,
      // so the message has to begin a line even if it is the first. What stands between the file
      // name and the amount is left open.
      const std::regex message("\nnetfold: out of memory while processing tog.blif: [^\n]* took [0-9]+ MiB of the " +
                               std::string(c.bound) +
                               " this run may use \\(set with NETFOLD_MEMORY\\); the outputs were not replaced\n$");
      EXPECT_TRUE(std::regex_search("\n" + result.err, message)) << what << "\n" << result.err;
      // The C++ runtime's default handler prints a line with this word when an exception goes
      // uncaught.
      EXPECT_EQ(result.err.find("terminate"), std::string::npos) << what;
      EXPECT_EQ(read_file(directory + "/tog.doc"), previous_doc) << what;
      // The log is made anew once the netlist is opened, which a bound this
      // small may not reach; no other file appears.
      std::vector<std::string> names = names_in(directory);
      // Without a log, remove returns the end and nothing is erased, so both outcomes reduce to
      // the same list.
      names.erase(std::remove(names.begin(), names.end(), "tog.log"), names.end());
      EXPECT_EQ(names, (std::vector<std::string>{"tog.blif", "tog.doc"})) << what;
    }
  }
}

// Under ulimit -v every byte of address space reserved counts: a stack of a
// gibibyte reserved whole would leave a few MiB of this limit to the data,
// where the 19-bit counter needs some 16.
TEST(MemoryBound, UnderAnAddressSpaceLimitTheStackTakesAShareOfItOnly) {
  const std::string directory = make_temporary_directory();
  write_file(directory + "/counter.blif", counter_netlist(19));
  ProcessResult result = run_in_child([&] {
    // 1040 MiB is 1024 + 16, so a whole gibibyte of stack would leave 16 MiB for everything else.
    // A sixty-fourth of this limit is 16.25 MiB.
    const rlim_t cap = rlim_t(1040) << 20;
    struct rlimit limit = {cap, cap};
    setrlimit(RLIMIT_AS, &limit);
    if (chdir(directory.c_str()) != 0) _exit(126);
    execl(netfold_path().c_str(), "netfold", "counter", "-compact", "-kiss", "-j", "1", static_cast<char*>(nullptr));
    _exit(127);
  });
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // 2^19 = 524288: the state count shows that the counter was explored to the end. The newlines on
  // both sides make it match a whole line.
  EXPECT_NE(read_file(directory + "/counter.kiss2").find("\n.s 524288\n"), std::string::npos);
}
#endif
