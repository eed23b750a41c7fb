// -minimize: the automaton written is the minimal one. Hand-made machines
// whose minimal forms are known, ABC's proof that the minimal table is the
// netlist's behaviour, and a checker of its own that no two states of the
// table are equivalent, by explicit simulation over every input vector.

#include "support/abc_equivalence.h"
#include "support/generated_netlists.h"
#include "support/kiss_table.h"
#include "support/run_process.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using netfold_test::kiss_line;
using netfold_test::make_temporary_directory;
using netfold_test::netfold_path;
using netfold_test::read_file;
using netfold_test::run_process;
using netfold_test::write_file;

// One controller, idle, running and done, in two encodings: one-hot, and
// binary with the done state written twice (10 after a stop with go, 11
// without), which only minimisation merges.
const char* const one_hot_controller =
    ".model controller\n.inputs go stop\n.outputs busy\n"
    ".latch ni i 1\n.latch nr r 0\n.latch nd d 0\n"
    ".names i go d ni\n10- 1\n--1 1\n"
    ".names i go r stop nr\n11-- 1\n--10 1\n"
    ".names r stop nd\n11 1\n"
    ".names r busy\n1 1\n.end\n";
const char* const binary_controller =
    ".model controller\n.inputs go stop\n.outputs busy\n"
    ".latch n0 q0 0\n.latch n1 q1 0\n"
    ".names q1 q0 go stop n0\n001- 1\n01-0 1\n0101 1\n"
    ".names q1 q0 stop n1\n011 1\n"
    ".names q1 q0 busy\n01 1\n.end\n";

// The saturating counter below with a synchronous reset r and latches
// without initial values: -reset r starts it at 0.
const char* const saturating_counter_with_reset =
    ".model counter\n.inputs en r\n.outputs z\n"
    ".latch n0 q0\n.latch n1 q1\n.latch n2 q2\n"
    ".names q2 q1 q0 en r n0\n--010 1\n--100 1\n111-0 1\n"
    ".names q2 q1 q0 en r n1\n-0110 1\n-1-00 1\n-10-0 1\n111-0 1\n"
    ".names q2 q1 q0 en r n2\n01110 1\n1--00 1\n1-0-0 1\n10--0 1\n111-0 1\n"
    ".names q2 q1 q0 z\n11- 1\n1-1 1\n.end\n";

// A three-bit counter that stops at 7 and says whether it has reached 5:
// from 5 on it says yes forever, so 5, 6 and 7 are one state.
const char* const saturating_counter =
    ".model counter\n.inputs en\n.outputs z\n"
    ".latch n0 q0 0\n.latch n1 q1 0\n.latch n2 q2 0\n"
    ".names q2 q1 q0 en n0\n--01 1\n--10 1\n111- 1\n"
    ".names q2 q1 q0 en n1\n-011 1\n-1-0 1\n-10- 1\n111- 1\n"
    ".names q2 q1 q0 en n2\n0111 1\n1--0 1\n1-0- 1\n10-- 1\n111- 1\n"
    ".names q2 q1 q0 z\n11- 1\n1-1 1\n.end\n";

struct run_outcome {
  int exit_code;
  std::string out;
  std::map<std::string, std::string> files;
};

const char* const suffixes[] = {".doc", ".oc", ".mvk", ".kiss2", ".dot"};

run_outcome run_netfold(const std::string& netlist, std::vector<std::string> options) {
  const std::string directory = make_temporary_directory();
  write_file(directory + "/n.blif", netlist);
  std::vector<std::string> arguments{netfold_path(), "n"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  const netfold_test::ProcessResult result = run_process(arguments, directory);
  run_outcome outcome{result.exit_code, result.out, {}};
  for (const char* suffix : suffixes)
    if (netfold_test::file_exists(directory + "/n" + suffix)) outcome.files[suffix] = read_file(directory + "/n" + suffix);
  return outcome;
}

std::string public_netlist(const std::string& name) {
  return read_file(std::string(NETFOLD_TEST_DATA) + "/" + name + ".blif");
}

// The table without its comment lines.
std::string without_comments(const std::string& table) {
  std::istringstream in(table);
  std::string line, kept;
  while (std::getline(in, line))
    if (line.empty() || line[0] != '#') kept += line + '\n';
  return kept;
}

int header_number(const std::string& table, const std::string& key) {
  return netfold_test::number_after(table, "\\n\\" + key + " ");
}

// The table as explicit functions: next state and outputs of every state
// under every input vector, from its first line that holds (lines of one
// transition may overlap, and then agree). Empty, with `problem` said, when
// some state has no line for some vector.
struct explicit_table {
  int states = 0;
  unsigned long vectors = 0;
  std::vector<std::vector<int>> next;
  std::vector<std::vector<std::string>> outputs;
};

explicit_table explicit_table_of(const std::string& table, std::string& problem) {
  explicit_table t;
  t.states = header_number(table, ".s");
  t.vectors = 1ul << header_number(table, ".i");
  const std::vector<kiss_line> lines = netfold_test::kiss_lines(table);
  t.next.assign(t.states, std::vector<int>(t.vectors, -1));
  t.outputs.assign(t.states, std::vector<std::string>(t.vectors));
  for (int s = 0; s < t.states; ++s)
    for (unsigned long v = 0; v < t.vectors; ++v) {
      for (const kiss_line& line : lines) {
        if (line.current != s || !netfold_test::column_holds(line.inputs, v)) continue;
        t.next[s][v] = line.next;
        t.outputs[s][v] = line.outputs;
        break;
      }
      if (t.next[s][v] < 0) problem = "state " + std::to_string(s) + " has no line for vector " + std::to_string(v);
    }
  return t;
}

// Moore's refinement on the explicit table, from the classes of equal
// output rows: the number of classes of equivalent states.
int equivalence_classes(const explicit_table& t) {
  std::vector<int> class_of(t.states, 0);
  int classes = t.states > 0 ? 1 : 0;
  while (true) {
    std::map<std::pair<int, std::vector<std::string>>, int> signatures;
    std::vector<int> refined(t.states);
    for (int s = 0; s < t.states; ++s) {
      std::vector<std::string> signature;
      for (unsigned long v = 0; v < t.vectors; ++v)
        signature.push_back(t.outputs[s][v] + "/" + std::to_string(class_of[t.next[s][v]]));
      refined[s] = signatures.emplace(std::make_pair(class_of[s], signature), static_cast<int>(signatures.size()))
                       .first->second;
    }
    if (static_cast<int>(signatures.size()) == classes) return classes;
    class_of = refined;
    classes = static_cast<int>(signatures.size());
  }
}

TEST(MinimizedAutomaton, TwoEncodingsOfOneControllerGiveTheSameMinimalTable) {
  run_outcome one_hot = run_netfold(one_hot_controller, {"-minimize", "-kiss"});
  run_outcome binary = run_netfold(binary_controller, {"-minimize", "-kiss"});
  ASSERT_EQ(one_hot.exit_code, 0);
  ASSERT_EQ(binary.exit_code, 0);
  EXPECT_NE(binary.out.find("MINIMIZATION TERMINATED ... 3 states for 4 explored"), std::string::npos) << binary.out;
  EXPECT_EQ(header_number(one_hot.files[".kiss2"], ".s"), 3);
  EXPECT_EQ(without_comments(one_hot.files[".kiss2"]), without_comments(binary.files[".kiss2"]));
  // The merged done state names both of its encodings.
  EXPECT_NE(binary.files[".kiss2"].find("# state 2: explored 3 (q0=1 q1=1), 4 (q0=0 q1=1)\n"), std::string::npos)
      << binary.files[".kiss2"];
}

TEST(MinimizedAutomaton, TheTopValuesOfASaturatingCounterBecomeOneState) {
  for (const std::vector<std::string>& mode : {std::vector<std::string>{}, {"-compact"}}) {
    std::vector<std::string> options{"-minimize", "-kiss", "-dot"};
    options.insert(options.end(), mode.begin(), mode.end());
    run_outcome run = run_netfold(saturating_counter, options);
    ASSERT_EQ(run.exit_code, 0);
    const std::string& table = run.files[".kiss2"];
    EXPECT_EQ(header_number(table, ".s"), 6) << table;
    EXPECT_NE(table.find("# state 5: explored 6 (q0=1 q1=0 q2=1), 7 (q0=0 q1=1 q2=1), 8 (q0=1 q1=1 q2=1)\n"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("# state 0: explored 1 (q0=0 q1=0 q2=0)\n"), std::string::npos) << table;
    // The last state stays where it is whatever the input, and says yes.
    EXPECT_NE(table.find("- 5 5 1\n"), std::string::npos) << table;
    EXPECT_NE(run.files[".dot"].find("6 [label=\"6\\n6: q0=1 q1=0 q2=1\\n7: q0=0 q1=1 q2=1\\n8: q0=1 q1=1 q2=1\"];"),
              std::string::npos)
        << run.files[".dot"];
  }
}

// The reset leads to 0, where the counter without a reset starts: the
// same minimal machine, with the reset as one more input that goes back to
// the first state from every state.
TEST(MinimizedAutomaton, WithAResetTheMinimalMachineStartsWhereTheResetLeads) {
  for (const std::vector<std::string>& mode : {std::vector<std::string>{}, {"-compact"}}) {
    std::vector<std::string> options{"-minimize", "-kiss", "-reset", "r"};
    options.insert(options.end(), mode.begin(), mode.end());
    run_outcome run = run_netfold(saturating_counter_with_reset, options);
    ASSERT_EQ(run.exit_code, 0) << run.out;
    const std::string& table = run.files[".kiss2"];
    EXPECT_NE(run.out.find("MINIMIZATION TERMINATED ... 6 states for 8 explored"), std::string::npos) << run.out;
    EXPECT_NE(table.find("# state 0: explored 1 (q0=0 q1=0 q2=0)\n"), std::string::npos) << table;
    EXPECT_NE(table.find("# state 5: explored 6 (q0=1 q1=0 q2=1), 7 (q0=0 q1=1 q2=1), 8 (q0=1 q1=1 q2=1)\n"),
              std::string::npos)
        << table;
    std::string problem;
    const explicit_table explicit_form = explicit_table_of(table, problem);
    ASSERT_EQ(problem, "");
    EXPECT_EQ(equivalence_classes(explicit_form), 6);
    // Inputs en, r: r at 1 (vectors 2 and 3) leads back to state 0.
    for (int state = 0; state < explicit_form.states; ++state)
      for (unsigned long vector : {2ul, 3ul}) EXPECT_EQ(explicit_form.next[state][vector], 0) << state;
  }
}

// More than three explored states in one: the first three, and a count.
TEST(MinimizedAutomaton, AStateOfManyExploredStatesNamesTheFirstFewAndCountsTheOthers) {
  run_outcome run = run_netfold(public_netlist("mcnc/s8"), {"-minimize", "-kiss", "-dot"});
  ASSERT_EQ(run.exit_code, 0);
  EXPECT_NE(run.files[".kiss2"].find("# state 0: explored 1 ("), std::string::npos) << run.files[".kiss2"];
  EXPECT_NE(run.files[".kiss2"].find(" and 2 more\n"), std::string::npos) << run.files[".kiss2"];
  EXPECT_NE(run.files[".dot"].find("\\nand 2 more\"];"), std::string::npos) << run.files[".dot"];
}

// When no two states are equivalent the minimal automaton is the compact
// one, numbered alike: the same table, the comments aside.
TEST(MinimizedAutomaton, AnAlreadyMinimalMachineKeepsItsCompactTable) {
  for (const char* name : {"iscas89/s386", "mcnc/dk14", "mcnc/lion", "mcnc/planet"}) {
    const std::string netlist = public_netlist(name);
    run_outcome compact = run_netfold(netlist, {"-compact", "-kiss"});
    run_outcome minimal = run_netfold(netlist, {"-minimize", "-kiss"});
    ASSERT_EQ(minimal.exit_code, 0) << name;
    EXPECT_EQ(without_comments(minimal.files[".kiss2"]), without_comments(compact.files[".kiss2"])) << name;
  }
}

// ABC proves the minimal table equivalent to the netlist, in both modes;
// the checker finds no two of its states equivalent; the state counts of
// the circuits that have been measured elsewhere agree.
TEST(MinimizedAutomaton, TheMinimalTableIsTheNetlistsBehaviourAndHasNoEquivalentStates) {
  const std::vector<std::pair<const char*, int>> netlists = {
      {"iscas89/s27", 5},  {"iscas89/s298", 135}, {"iscas89/s386", 13}, {"mcnc/train4", 4},
      {"mcnc/bbara", -1}, {"mcnc/lion9", -1},     {"mcnc/ex5", -1},     {"mcnc/dk14", -1}};
  for (const auto& [name, minimal_states] : netlists) {
    const std::string netlist = public_netlist(name);
    for (const std::vector<std::string>& mode : {std::vector<std::string>{}, {"-compact"}}) {
      std::vector<std::string> options{"-minimize", "-kiss", "-doc"};
      options.insert(options.end(), mode.begin(), mode.end());
      const std::string directory = make_temporary_directory();
      write_file(directory + "/n.blif", netlist);
      std::vector<std::string> arguments{netfold_path(), "n"};
      arguments.insert(arguments.end(), options.begin(), options.end());
      ASSERT_EQ(run_process(arguments, directory).exit_code, 0) << name;
      const std::string table = read_file(directory + "/n.kiss2");
      const std::string verdict =
          netfold_test::abc_verdict(directory, netfold_test::kiss_for_abc(table),
                                    netfold_test::with_abc_port_names(
                                        netlist, netfold_test::ports_of(read_file(directory + "/n.doc"))));
      EXPECT_NE(verdict.find("Networks are equivalent"), std::string::npos) << name << "\n" << verdict;
      std::string problem;
      const explicit_table explicit_form = explicit_table_of(table, problem);
      ASSERT_EQ(problem, "") << name;
      EXPECT_EQ(equivalence_classes(explicit_form), explicit_form.states) << name;
      if (minimal_states > 0) {
        EXPECT_EQ(explicit_form.states, minimal_states) << name;
      }
    }
  }
}

#ifndef NETFOLD_SANITIZED_BUILD  // the sanitizers' own memory counts as resident
// The 10-bit register's million transitions take 12 MiB kept and up to 16
// more to minimise: under 24 MiB the exploration and the plain table fit,
// the minimisation does not, which the run says before it begins, keeping
// the previous table. Under 256 MiB it goes through.
TEST(MinimizedAutomaton, TransitionsBeyondTheMemoryBoundStopTheRunBeforeTheMinimisation) {
  struct bound_case {
    const char* bound;
    std::vector<std::string> options;
    int states;  // of the table written, 0 for none
  };
  const bound_case cases[] = {{"24M", {"-compact", "-kiss"}, 1024},
                              {"24M", {"-compact", "-minimize", "-kiss"}, 0},
                              {"24M", {"-compact", "-minimize", "-kiss", "-j", "2"}, 0},
                              {"256M", {"-compact", "-minimize", "-kiss"}, 2}};
  const std::string previous_table = "an earlier table\n";
  for (const bound_case& c : cases) {
    std::string what = std::string(c.bound);
    for (const std::string& option : c.options) what += " " + option;
    const std::string directory = make_temporary_directory();
    write_file(directory + "/load.blif", netfold_test::loaded_register(10));
    write_file(directory + "/load.kiss2", previous_table);
    std::vector<std::string> arguments{"/usr/bin/env", std::string("NETFOLD_MEMORY=") + c.bound, netfold_path(), "load"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const netfold_test::ProcessResult result = run_process(arguments, directory);
    EXPECT_EQ(netfold_test::names_in(directory), (std::vector<std::string>{"load.blif", "load.kiss2", "load.log"}))
        << what;
    if (c.states > 0) {
      EXPECT_EQ(result.exit_code, 0) << what << "\n" << result.err;
      EXPECT_EQ(header_number(read_file(directory + "/load.kiss2"), ".s"), c.states) << what;
      continue;
    }
    EXPECT_EQ(result.exit_code, 1) << what;
    EXPECT_EQ(read_file(directory + "/load.kiss2"), previous_table) << what;
    const std::regex message(
        "\nnetfold: -minimize cannot minimise load.blif within the memory bound: the [0-9]+ transitions of the [0-9]+ "
        "states explored so far are kept, 12 bytes each, and their minimisation up to 16 bytes more each: with the "
        "exploration, [0-9]+ MiB, more than the 24 MiB this run may use \\(set with NETFOLD_MEMORY\\); the outputs "
        "were not replaced \\(without -minimize no transition is kept\\)\n$");
    EXPECT_TRUE(std::regex_search("\n" + result.err, message)) << what << "\n" << result.err;
    EXPECT_EQ(result.out.find("MINIMIZATION TERMINATED"), std::string::npos) << what;
  }
}
#endif

TEST(MinimizedAutomaton, EveryThreadCountGivesTheSameBytes) {
  for (const char* name : {"iscas89/s298", "mcnc/bbara", "mcnc/scf"}) {
    const std::string netlist = public_netlist(name);
    for (const std::vector<std::string>& mode : {std::vector<std::string>{}, {"-compact"}}) {
      std::vector<run_outcome> runs;
      for (const char* threads : {"1", "2", "3"}) {
        std::vector<std::string> options{"-minimize", "-doc", "-oc", "-morvik", "-kiss", "-dot", "-j", threads};
        options.insert(options.end(), mode.begin(), mode.end());
        runs.push_back(run_netfold(netlist, options));
        ASSERT_EQ(runs.back().exit_code, 0) << name;
        ASSERT_EQ(runs.back().files.size(), 5u) << name;
      }
      EXPECT_EQ(runs[1].files, runs[0].files) << name;
      EXPECT_EQ(runs[2].files, runs[0].files) << name;
    }
  }
}

}  // namespace
