/*
 * Runs the netfold program as a separate process on small netlists in scratch directories and
 * compares its exit code, both output streams and the files it leaves with golden files or literal
 * text. Most tests place `<base>.blif` in a new directory, run the program there through
 * `run_netfold` and read the results back. Tests that need other privileges, a time limit or a
 * memory limit set these up in a child process, which then replaces itself with netfold. The
 * failure cases also check what remains in the directory, so that previous outputs survive and no
 * temporary stays behind.
 */
#include "support/run_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>
#include <map>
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

// The golden files lie beside the test data directory, hence the step up; the trailing slash lets
// the tests append a bare file name.
const std::string golden = std::string(NETFOLD_TEST_DATA) + "/../driver/golden/";

// A scratch directory holding `<base>.blif` with the given text.
std::string directory_with_netlist(const std::string& base, const std::string& netlist) {
  std::string directory = make_temporary_directory();
  write_file(directory + "/" + base + ".blif", netlist);
  return directory;
}

// `arguments` is taken by value because the program's path is inserted in front of it; the
// caller's list stays as it was.
ProcessResult run_netfold(const std::string& directory, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), netfold_path());
  return run_process(arguments, directory);
}

// Number of states the .doc listing reports, without the "no state" entry 0.
int explored_states(const std::string& doc) {
  // A listing with "nombre d'etats: 7" gives 6. Without that line the result is -1, which equals
  // no expected count and so fails the comparison.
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
  // The log is made even when nothing was skipped; it is then empty.
  EXPECT_EQ(read_file(directory + "/tog.log"), "");
}

// The OC writer warns once for every tree node that no transition reaches.
TEST(RunSequence, ToggleExampleInAllThreeFormats) {
  std::string directory = directory_with_netlist("tog", read_file(golden + "tog.blif"));
  // The options are not in the order of the checks below; standard output is the same as with -doc
  // alone, and standard error has its own golden file because of the OC writer's warnings.
  ProcessResult result = run_netfold(directory, {"tog", "-morvik", "-doc", "-oc"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, read_file(golden + "tog.stdout"));
  EXPECT_EQ(result.err, read_file(golden + "tog_all_formats.stderr"));
  EXPECT_EQ(read_file(directory + "/tog.doc"), read_file(golden + "tog.doc"));
  EXPECT_EQ(read_file(directory + "/tog.oc"), read_file(golden + "tog.oc"));
  EXPECT_EQ(read_file(directory + "/tog.mvk"), read_file(golden + "tog.mvk"));
}

// Conditions that are no product, and a cover whose products overlap
// within one transition in the table. Standard error carries messages only:
// no split trace, no warning from the OC writer's tree nodes.
TEST(RunSequence, CompactExampleInAllFiveFormats) {
  std::string directory = directory_with_netlist("pair", read_file(golden + "pair.blif"));
  ProcessResult result = run_netfold(directory, {"pair", "-kiss", "-compact", "-dot", "-doc", "-oc", "-morvik"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, read_file(golden + "pair_compact.stdout"));
  EXPECT_EQ(result.err, read_file(golden + "pair_compact.stderr"));
  // The five files share the base "pair" in the scratch directory but "pair_compact" among the
  // golden files; the suffix is printed on failure to tell which one differs.
  for (const char* suffix : {".doc", ".oc", ".mvk", ".kiss2", ".dot"})
    EXPECT_EQ(read_file(directory + "/pair" + suffix), read_file(golden + "pair_compact" + suffix)) << suffix;
}

// A loop met from the initial state ends the run as without the option, the
// same message on standard error, only without the split's trace.
TEST(RunSequence, CompactRunOnACombinationalLoopFailsAsTheDefaultRunDoes) {
  // g is a AND h, and h is NOT g. With a = 1 this asks for g = NOT g, so the tables have no order
  // in which they can be evaluated.
  const std::string loop = ".model k\n.inputs a\n.outputs z\n.latch g q 0\n.names a h g\n11 1\n"
                           ".names g h\n0 1\n.names q z\n1 1\n.end\n";
  std::string directory = directory_with_netlist("k", loop);
  ProcessResult plain = run_netfold(directory, {"k", "-doc"});
  ProcessResult compact = run_netfold(directory, {"k", "-doc", "-compact"});
  EXPECT_EQ(plain.exit_code, 1);
  EXPECT_EQ(compact.exit_code, 1);
  EXPECT_EQ(compact.out, plain.out);
  // Everything before the marker is progress text and the split's trace, which differ between the
  // modes. If the marker is absent, `find` returns npos and `substr` throws, which fails the test
  // as well.
  const std::string message = plain.err.substr(plain.err.find("ERROR IN EVALUATION"));
  // Compared in full, so a trace line left in the compact run would show up here.
  EXPECT_EQ(compact.err, "preparsing file ...\nparsing terminated ...\n" + message);
  EXPECT_FALSE(file_exists(directory + "/k.doc"));
  // Both runs used this directory, so the list speaks for both: the netlist and the log, but no
  // k.doc and no leftovers.
  EXPECT_EQ(netfold_test::names_in(directory), (std::vector<std::string>{"k.blif", "k.log"}))
      << "the outputs' temporaries and spools are gone";
}

// A model without any equation (no output, latch or table) cannot be
// evaluated: the default run fails on its one state, and the compact run
// fails alike, the same words and exit code, only without the split's
// trace. The previous outputs stay.
TEST(RunSequence, AModelWithoutEquationsFailsInBothModesAlike) {
  // An input without any use, no declarations at all, and an .outputs line that names nothing:
  // three ways to end up without an equation.
  const char* const netlists[] = {".model e\n.inputs a\n.end\n", ".model e\n.end\n",
                                  ".model e\n.inputs a b\n.outputs\n.end\n"};
  const std::string split_trace = "call sensibilite_entrees()\n";
  for (const char* netlist : netlists) {
    std::string directory = directory_with_netlist("e", netlist);
    // Stands for the output of an earlier run; both failing runs must leave it unchanged.
    write_file(directory + "/e.kiss2", "previous\n");
    ProcessResult plain = run_netfold(directory, {"e", "-kiss"});
    ProcessResult compact = run_netfold(directory, {"e", "-kiss", "-compact"});
    EXPECT_EQ(plain.exit_code, 1) << netlist;
    EXPECT_EQ(compact.exit_code, plain.exit_code) << netlist;
    EXPECT_EQ(compact.out, plain.out) << netlist;
    const std::string message = "ERROR IN SORTING EQUATIONS ... \n";
    // Guards the unsigned subtraction on the next line, which would wrap round if the output were
    // shorter than the message.
    ASSERT_GE(plain.err.size(), message.size()) << netlist;
    EXPECT_EQ(plain.err.substr(plain.err.size() - message.size()), message) << netlist;
    std::string plain_without_trace = plain.err;
    // Takes out one occurrence of the trace, and what is left must equal the compact run's output
    // exactly. If the trace is missing, `erase` gets npos and throws, so the default run is
    // required to print it.
    plain_without_trace.erase(plain_without_trace.find(split_trace), split_trace.size());
    EXPECT_EQ(compact.err, plain_without_trace) << netlist;
    EXPECT_EQ(read_file(directory + "/e.kiss2"), "previous\n") << netlist;
    EXPECT_EQ(netfold_test::names_in(directory), (std::vector<std::string>{"e.blif", "e.kiss2", "e.log"})) << netlist;
  }
}

// Each row pairs the options with the files that must exist afterwards. Files that were not asked
// for must be absent, and without any format option the run still succeeds and reports its end.
TEST(RunSequence, OnlyRequestedFilesAreWritten) {
  struct Case {
    std::vector<std::string> options;
    bool doc, oc, morvik;
  };
  // The last row repeats an option, which must neither fail nor bring in another format.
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

// The log is created before the netlist is found to be missing, so it exists and is empty although
// the run fails.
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
  // A previous listing lets the test tell an untouched file from one that was emptied or removed
  // by the failed run.
  write_file(directory + "/bad.doc", "previous\n");
  ProcessResult result = run_netfold(directory, {"bad", "-doc", "-oc", "-morvik"});
  EXPECT_EQ(result.exit_code, 1);
  // The leading newline requires the message to start a line of its own.
  EXPECT_NE(result.err.find("\nbad.blif:7: text after .end: "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("parsing error in file bad.blif\n"), std::string::npos) << result.err;
  EXPECT_EQ(read_file(directory + "/bad.doc"), "previous\n");
  for (const char* suffix : {".oc", ".mvk"})
    EXPECT_FALSE(file_exists(directory + "/bad" + suffix)) << suffix;
}

// How each case spoils one output of `netfold tog`: what it does to the
// folder, the options, the message expected and whether permissions must
// apply (root ignores them).
struct UnwritableOutput {
  const char* what;
  // A plain function pointer: both the named functions below and lambdas without captures fit.
  void (*spoil)(const std::string& directory);
  std::vector<std::string> options;
  // The complete lines for the refused outputs, in the order in which the program reports them;
  // they must follow directly on "parsing terminated ...".
  std::string message;
  bool unprivileged;
};

void read_only_oc(const std::string& directory) {
  // The file is written before its write permission is taken away, as the other order would stop
  // an ordinary user from filling it. The case runs without a change of user, so the refusal has
  // to come even for root, whom these mode bits do not stop.
  write_file(directory + "/tog.oc", "kept\n");
  chmod((directory + "/tog.oc").c_str(), 0444);
}

void folder_in_place_of_mvk(const std::string& directory) { mkdir((directory + "/tog.mvk").c_str(), 0755); }

// Mode 0555 still allows entering and listing the directory, so the child can change into it and
// the contents can be compared afterwards.
void folder_without_write_permission(const std::string& directory) { chmod(directory.c_str(), 0555); }

void previous_files_in_a_folder_without_write_permission(const std::string& directory) {
  // The files must exist before the directory is closed, since nobody but root can create them
  // after that.
  for (const char* suffix : {".doc", ".oc", ".mvk", ".kiss2", ".dot"})
    write_file(directory + "/tog" + suffix, std::string("previous") + suffix + "\n");
  folder_without_write_permission(directory);
}

// Every name in `directory` with the content of the files among them.
std::map<std::string, std::string> contents_of(const std::string& directory) {
  // Comparing two such maps catches an added, a removed and a changed file at once.
  std::map<std::string, std::string> contents;
  for (const std::string& name : netfold_test::names_in(directory)) contents[name] = read_file(directory + "/" + name);
  return contents;
}

// An output refused before the exploration leaves the folder as it was (the
// log, made beforehand, stays empty): no other output, no empty file, no
// temporary, no previous file changed.
TEST(RunSequence, UnwritableOutputsAreRefusedBeforeExploring) {
  // The options come in varying orders while the messages keep one order: doc, oc, mvk, kiss2,
  // dot. Every refused output is named, not just the first, as the cases with several lines
  // require.
  const UnwritableOutput cases[] = {
      {"a read-only file", read_only_oc, {"-doc", "-oc"}, "cannot write file tog.oc: the file is read-only\n", false},
      {"a folder in the file's place", folder_in_place_of_mvk, {"-doc", "-morvik"},
       "cannot write file tog.mvk: Is a directory\n", false},
      {"both of them", [](const std::string& d) { read_only_oc(d), folder_in_place_of_mvk(d); },
       {"-morvik", "-oc", "-doc"},
       "cannot write file tog.oc: the file is read-only\ncannot write file tog.mvk: Is a directory\n", false},
      {"a folder that cannot be written", folder_without_write_permission, {"-doc"},
       "cannot write file tog.doc: Permission denied\n", true},
      {"a folder that cannot be written, with files of every format",
       previous_files_in_a_folder_without_write_permission, {"-dot", "-kiss", "-morvik", "-oc", "-doc"},
       "cannot write file tog.doc: Permission denied\ncannot write file tog.oc: Permission denied\n"
       "cannot write file tog.mvk: Permission denied\ncannot write file tog.kiss2: Permission denied\n"
       "cannot write file tog.dot: Permission denied\n",
       true},
  };
  for (const UnwritableOutput& c : cases) {
    std::string directory = directory_with_netlist("tog", read_file(golden + "tog.blif"));
    // The child may run as another user. With the directory open to all, a refusal can be traced
    // to what `spoil` does and not to who owns the directory.
    chmod(directory.c_str(), 0777);
    // Made before `spoil`, because a directory without write permission would not let the program
    // create its log later; an empty log also matches what the run is expected to leave.
    write_file(directory + "/tog.log", "");
    c.spoil(directory);
    // Taken after `spoil`, so that the files it put there belong to the state that must be
    // preserved.
    std::map<std::string, std::string> before = contents_of(directory);
    const std::string path = c.unprivileged ? netfold_test::netfold_path_for_any_user() : netfold_path();
    // The exit codes tell the child's own failures apart: 200 for no change of user, 126 for the
    // directory, 127 for a program that did not start. `_exit` leaves without running the exit
    // handlers and flushing the buffers copied from the test process.
    ProcessResult result = netfold_test::run_in_child([&] {
      if (c.unprivileged && !netfold_test::drop_root_privileges()) _exit(200);
      if (chdir(directory.c_str()) != 0) _exit(126);
      std::vector<const char*> arguments{path.c_str(), "tog"};
      for (const std::string& option : c.options) arguments.push_back(option.c_str());
      // `execv` needs a null pointer at the end. The other pointers borrow from `path` and
      // `c.options`, which outlive the call.
      arguments.push_back(nullptr);
      execv(path.c_str(), const_cast<char* const*>(arguments.data()));
      _exit(127);
    });
    if (result.exit_code == 200) {
      std::cout << "skipped " << c.what << ": running as root and cannot switch to an unprivileged user\n";
      // Goes on to the next case instead of skipping the test, since most cases need no change of
      // user.
      continue;
    }
    EXPECT_EQ(result.exit_code, 1) << c.what;
    EXPECT_EQ(result.out, "") << c.what;
    // Because the expected text begins with the end of parsing, another message in between, such
    // as one for an output that is not refused, would fail the search.
    EXPECT_NE(result.err.find("parsing terminated ...\n" + c.message), std::string::npos) << c.what << "\n" << result.err;
    EXPECT_EQ(contents_of(directory), before) << c.what;
  }
}

// The log only keeps what the reader skipped: when it cannot be written the
// run still writes every output and ends as it would have.
TEST(RunSequence, ALogThatCannotBeWrittenIsWarnedAboutAndTheRunGoesOn) {
  struct Case {
    const char* what;
    void (*spoil)(const std::string& directory);
    // The system's wording, which the check below puts after the fixed beginning of the warning.
    std::string reason;
    bool unprivileged;
  };
  const Case cases[] = {
      {"a folder in the log's place", [](const std::string& d) { mkdir((d + "/tog.log").c_str(), 0755); },
       "Is a directory", false},
      {"a log without write permission",
       [](const std::string& d) {
         // Root could open this file in spite of its mode, so the case is marked to run as an
         // unprivileged user.
         write_file(d + "/tog.log", "kept\n");
         chmod((d + "/tog.log").c_str(), 0444);
       },
       "Permission denied", true},
  };
  for (const Case& c : cases) {
    std::string directory = directory_with_netlist("tog", read_file(golden + "tog.blif"));
    // The unprivileged child has to create tog.doc and tog.kiss2 here, although the log is closed
    // to it.
    chmod(directory.c_str(), 0777);
    c.spoil(directory);
    const std::string path = c.unprivileged ? netfold_test::netfold_path_for_any_user() : netfold_path();
    ProcessResult result = netfold_test::run_in_child([&] {
      if (c.unprivileged && !netfold_test::drop_root_privileges()) _exit(200);
      if (chdir(directory.c_str()) != 0) _exit(126);
      execl(path.c_str(), path.c_str(), "tog", "-doc", "-kiss", static_cast<char*>(nullptr));
      _exit(127);
    });
    if (result.exit_code == 200) {
      std::cout << "skipped " << c.what << ": running as root and cannot switch to an unprivileged user\n";
      continue;
    }
    EXPECT_EQ(result.exit_code, 0) << c.what << "\n" << result.err;
    EXPECT_EQ(result.out, read_file(golden + "tog.stdout")) << c.what;
    // The warning comes first and the usual output follows unchanged. The whole text is compared,
    // so the warning may appear once and nothing else may be added.
    EXPECT_EQ(result.err, "warning: cannot write file tog.log: " + c.reason + "\n" + read_file(golden + "tog.stderr"))
        << c.what;
    EXPECT_EQ(read_file(directory + "/tog.doc"), read_file(golden + "tog.doc")) << c.what;
    EXPECT_EQ(read_file(directory + "/tog.kiss2"), read_file(golden + "tog.kiss2")) << c.what;
  }
}

TEST(RunSequence, UnreadableNetlistsAreReportedWithTheSystemsReason) {
  // 252 characters and ".log" make 256, one more than a file name may have; with ".blif" it is
  // 257. So both the log and the netlist fail, the log with a mere warning.
  const std::string too_long(252, 'b');
  struct Case {
    const char* what;
    std::string base;
    void (*prepare)(const std::string& directory);
    std::string message;
  };
  // A dangling link counts as not found, because opening it follows the link to a name that does
  // not exist, whereas a link to itself fails with a reason of its own. The third case prepares
  // nothing, as no file of that name can be created.
  const Case cases[] = {
      {"a folder", "n", [](const std::string& d) { mkdir((d + "/n.blif").c_str(), 0755); },
       "cannot read file n.blif: Is a directory\n"},
      {"a symbolic link to itself", "n", [](const std::string& d) { symlink("n.blif", (d + "/n.blif").c_str()); },
       "cannot read file n.blif: Too many levels of symbolic links\n"},
      {"a name over the limit", too_long, [](const std::string&) {},
       "warning: cannot write file " + too_long + ".log: File name too long\n" + "cannot read file " + too_long +
           ".blif: File name too long\n"},
      {"a dangling symbolic link", "n", [](const std::string& d) { symlink("gone.blif", (d + "/n.blif").c_str()); },
       "file n.blif not found\n"},
  };
  for (const Case& c : cases) {
    std::string directory = make_temporary_directory();
    c.prepare(directory);
    ProcessResult result = run_netfold(directory, {c.base, "-doc"});
    EXPECT_EQ(result.exit_code, 1) << c.what;
    // Compared in full: in the cases without a log warning, the one line about the netlist is all
    // that may be printed.
    EXPECT_EQ(result.err, c.message) << c.what;
    EXPECT_EQ(result.out, "") << c.what;
  }
}

TEST(RunSequence, ANetlistWithoutReadPermissionSaysSo) {
  std::string directory = directory_with_netlist("tog", read_file(golden + "tog.blif"));
  // Lets the unprivileged child create its log; otherwise a warning about tog.log would come
  // before the expected message and break the exact comparison.
  chmod(directory.c_str(), 0777);
  // Mode 0200 takes the read permission from everybody, the owner included. Root would still read
  // the file, hence the change of user below.
  chmod((directory + "/tog.blif").c_str(), 0200);
  const std::string path = netfold_test::netfold_path_for_any_user();
  ProcessResult result = netfold_test::run_in_child([&] {
    if (!netfold_test::drop_root_privileges()) _exit(200);
    if (chdir(directory.c_str()) != 0) _exit(126);
    execl(path.c_str(), path.c_str(), "tog", static_cast<char*>(nullptr));
    _exit(127);
  });
  // There is a single case here, so the whole test is skipped, unlike the loops above that go on
  // with the next case.
  if (result.exit_code == 200) GTEST_SKIP() << "running as root and cannot switch to an unprivileged user";
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "cannot read file tog.blif: Permission denied\n");
}

// A pipe can be read only once: a reader that opened the netlist a second
// time would wait for a writer for ever, until the alarm ends it.
TEST(RunSequence, ANetlistFromAPipeIsReadOnce) {
  std::string directory = make_temporary_directory();
  ASSERT_EQ(mkfifo((directory + "/tog.blif").c_str(), 0600), 0);
  // Opening a pipe for writing waits until somebody opens it for reading, so the writer must be a
  // process of its own; the test would otherwise block before netfold is started.
  pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    // If netfold never opens the pipe, the alarm ends the writer after 20 seconds, so that the
    // `waitpid` below returns.
    alarm(20);
    write_file(directory + "/tog.blif", read_file(golden + "tog.blif"));
    _exit(0);
  }
  ProcessResult result = netfold_test::run_in_child([&] {
    // A pending alarm survives `execl`, so the limit of 20 seconds applies to netfold itself.
    alarm(20);
    if (chdir(directory.c_str()) != 0) _exit(126);
    std::string path = netfold_path();
    execl(path.c_str(), path.c_str(), "tog", "-doc", static_cast<char*>(nullptr));
    _exit(127);
  });
  // Collects the writer only after netfold has ended, since the writer finishes once its text has
  // been taken up.
  waitpid(writer, nullptr, 0);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(read_file(directory + "/tog.doc"), read_file(golden + "tog.doc"));
}

// The longest base whose netlist name fits the 255-byte limit is 250
// characters; every output whose own name fits is written.
TEST(RunSequence, LongBaseNamesAreWritten) {
  std::string listing = read_file(golden + "tog.doc");
  for (std::size_t length : {237, 246, 250}) {
    std::string base(length, 'b');
    std::string directory = directory_with_netlist(base, read_file(golden + "tog.blif"));
    ProcessResult result = run_netfold(directory, {base, "-doc", "-oc", "-morvik"});
    EXPECT_EQ(result.exit_code, 0) << length << "\n" << result.err;
    std::string expected = listing;
    // The listing differs from the golden one in its first line alone, which holds the base name;
    // the 8 characters "NOM: tog" give way to the long form.
    expected.replace(0, std::string("NOM: tog").size(), "NOM: " + base);
    EXPECT_EQ(read_file(directory + "/" + base + ".doc"), expected) << length;
    // In alphabetical order, to match the list of the directory. The exact comparison also shows
    // that no temporary file remains.
    std::vector<std::string> names{base + ".blif", base + ".doc", base + ".log", base + ".mvk", base + ".oc"};
    EXPECT_EQ(netfold_test::names_in(directory), names) << length;
  }
}

TEST(RunSequence, AnOutputNameOverTheLimitIsRefusedBeforeExploring) {
  // 250 characters fit with ".doc" (254) but not with ".kiss2" (256). The one refused name stops
  // the run, so the listing that would have fitted is not written either.
  std::string base(250, 'b');
  std::string directory = directory_with_netlist(base, read_file(golden + "tog.blif"));
  ProcessResult result = run_netfold(directory, {base, "-doc", "-kiss"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("cannot write file " + base + ".kiss2: File name too long\n"), std::string::npos)
      << result.err;
  EXPECT_EQ(netfold_test::names_in(directory), (std::vector<std::string>{base + ".blif", base + ".log"}));
}

TEST(RunSequence, CircuitsWithoutLatchesOrOutputs) {
  struct Case {
    const char* what;
    std::string netlist;
    // Each line reads: number (from state, to state, condition, outputs). States count from 1, a
    // condition that holds for every input is 1, and an empty set of outputs is 0.
    std::string transitions;          // the transition table of the listing
    std::string compact_transitions;  // the same with -compact
  };
  // The constant circuit has one state that leads to itself with z set. In the other, state 1 has
  // q = 0 and state 2 has q = 1, so a leads to 2 and !a to 1 from either state.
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
    // The extra newline after the table demands an empty line there, so a surplus transition at
    // the end would be noticed.
    EXPECT_NE(doc.find("table des transitions\n" + c.transitions + "\n"), std::string::npos) << c.what << "\n" << doc;
    // Runs in the same directory and replaces k.doc, which is therefore read again before the
    // second check.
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
  // The counts leave out entry 0, which `explored_states` takes off: the listing for s27 has to
  // report 7 for the 6 given here.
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
    // The trace of a larger circuit can be long, so a failure prints just its first 2000
    // characters.
    EXPECT_EQ(result.exit_code, 0) << c.path << "\n" << result.err.substr(0, 2000);
    EXPECT_EQ(explored_states(read_file(directory + "/n.doc")), c.states) << c.path;
  }
}

#ifndef NETFOLD_SANITIZED_BUILD
// A circuit whose exploration outgrows the memory the process may use ends
// with a message and exit code 1, not with a crash. The nodes that no state,
// pending condition or transition needs are reclaimed, within a state too,
// so most circuits stay within the limit for minutes; s9234 still outgrows it
// within seconds.
TEST(RunSequence, RunningOutOfMemoryIsReported) {
  std::string directory =
      directory_with_netlist("big", read_file(std::string(NETFOLD_TEST_DATA) + "/iscas89/s9234.blif"));
  ProcessResult result = netfold_test::run_in_child([&] {
    // 256UL << 20 is 268435456 bytes, or 256 MiB, for both the soft and the hard limit. It is set
    // in the child, so the test process keeps its own limit, and it stays in force across `execl`.
    struct rlimit limit = {256UL << 20, 256UL << 20};
    setrlimit(RLIMIT_AS, &limit);
    if (chdir(directory.c_str()) != 0) _exit(126);
    int null_fd = open("/dev/null", O_WRONLY);
    // Standard error is left alone, because the message checked below arrives there.
    dup2(null_fd, 1);  // progress lines are not needed here
    std::string path = netfold_path();
    execl(path.c_str(), path.c_str(), "big", "-doc", static_cast<char*>(nullptr));
    _exit(127);
  });
  EXPECT_EQ(result.exit_code, 1);
  // The message is expected near the end of a long trace, so a failure prints the last 2000
  // characters; the size is tested first to keep the unsigned subtraction from wrapping round.
  EXPECT_NE(result.err.find("netfold: out of memory while processing big.blif"), std::string::npos)
      << result.err.substr(result.err.size() > 2000 ? result.err.size() - 2000 : 0);
  EXPECT_FALSE(file_exists(directory + "/big.doc"));
}
#endif
