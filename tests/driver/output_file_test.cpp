// Output files appear under their final name only once complete.

#include "driver/output_file.h"
#include "support/run_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using netfold_test::file_exists;
using netfold_test::make_temporary_directory;
using netfold_test::names_in;
using netfold_test::netfold_path;
using netfold_test::ProcessResult;
using netfold_test::read_file;
using netfold_test::write_file;

namespace {

// A toggle with twenty outputs of a thousand characters each: its listing
// is over 100 KiB while its trace on standard error stays short.
std::string toggle_with_long_outputs() {
  std::string outputs, tables;
  for (char letter = 'a'; letter < 'a' + 20; ++letter) {
    std::string name(1000, letter);
    outputs += " " + name;
    tables += ".names s " + name + "\n1 1\n";
  }
  return ".model t\n.inputs e\n.outputs" + outputs + "\n.latch n s 0\n.names e s n\n10 1\n01 1\n" +
         tables + ".end\n";
}

// A toggle with three thousand outputs that are always 0: every line of its
// KISS2 table is long, while its picture names no output.
std::string toggle_with_silent_outputs() {
  std::string outputs, tables;
  for (int i = 0; i < 3000; ++i) {
    std::string name = "z" + std::to_string(i);
    outputs += " " + name;
    tables += ".names " + name + "\n";
  }
  return ".model t\n.inputs e\n.outputs" + outputs + "\n.latch n s 0\n.names e s n\n10 1\n01 1\n" + tables + ".end\n";
}

struct output_format {
  std::string option;
  std::string suffix;
};

const output_format every_format[] = {
    {"-doc", ".doc"}, {"-oc", ".oc"}, {"-morvik", ".mvk"}, {"-kiss", ".kiss2"}, {"-dot", ".dot"},
};

// Runs `netfold t` with `options` in `directory`, its files limited to
// `file_size_limit` bytes when that is not 0: a write beyond it fails with
// EFBIG, as on a full disk. Standard output is not kept.
ProcessResult run_netfold_with_file_size_limit(const std::string& directory, const std::vector<std::string>& options,
                                               rlim_t file_size_limit) {
  const std::string path = netfold_path();
  return netfold_test::run_in_child([&] {
    if (file_size_limit != 0) {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {file_size_limit, file_size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (chdir(directory.c_str()) != 0) _exit(126);
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    std::vector<const char*> arguments{path.c_str(), "t"};
    for (const std::string& option : options) arguments.push_back(option.c_str());
    arguments.push_back(nullptr);
    execv(path.c_str(), const_cast<char* const*>(arguments.data()));
    _exit(127);
  });
}

// Runs `netfold t -doc` in `directory` after `prepare` has set up the child.
ProcessResult run_netfold_doc(const std::string& directory, void (*prepare)()) {
  return netfold_test::run_in_child([&] {
    prepare();
    if (chdir(directory.c_str()) != 0) _exit(126);
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    std::string path = netfold_path();
    execl(path.c_str(), path.c_str(), "t", "-doc", static_cast<char*>(nullptr));
    _exit(127);
  });
}

// Standard error is captured in a file too, so the cap leaves room for it.
void limit_files_to_64_kib() {
  struct rlimit limit = {65536, 65536};
  setrlimit(RLIMIT_FSIZE, &limit);
}

void limit_files_to_64_kib_without_signal() {
  signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG instead
  limit_files_to_64_kib();
}

void set_umask_022() { umask(022); }

bool has_partial_file(const std::string& directory) {
  for (const std::string& name : names_in(directory))
    if (name.find(".partial-") != std::string::npos) return true;
  return false;
}

mode_t permissions_of(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// The signal a file-size limit raises does not end the run: the write
// fails as on a full disk, and the run says so.
TEST(OutputFiles, AFileSizeLimitIsAWriteErrorEvenWithItsSignalLeftAsItWas) {
  std::string directory = make_temporary_directory();
  write_file(directory + "/t.blif", toggle_with_long_outputs());
  write_file(directory + "/t.doc", "previous listing\n");
  ProcessResult result = run_netfold_doc(directory, limit_files_to_64_kib);
  EXPECT_EQ(result.exit_code, 1) << result.err;
  EXPECT_NE(result.err.find("cannot write file t.doc: File too large\n"), std::string::npos) << result.err;
  EXPECT_EQ(read_file(directory + "/t.doc"), "previous listing\n");
  EXPECT_FALSE(has_partial_file(directory));
}

// A counter of twelve latches counting while its input is 1: 4096 states,
// whose text in every format is several times the 64 KiB a file buffers,
// and no trace in the compact mode.
std::string counter_of_twelve_latches() {
  std::string text = ".model t\n.inputs e\n.outputs";
  for (int i = 0; i < 12; ++i) text += " q" + std::to_string(i);
  text += "\n";
  for (int i = 0; i < 12; ++i) text += ".latch d" + std::to_string(i) + " q" + std::to_string(i) + " 0\n";
  for (int i = 0; i < 12; ++i) {
    const std::string bit = std::to_string(i);
    text += ".names e";
    for (int j = 0; j < i; ++j) text += " q" + std::to_string(j);
    text += " c" + bit + "\n" + std::string(i + 1, '1') + " 1\n";
    text += ".names q" + bit + " c" + bit + " d" + bit + "\n10 1\n01 1\n";
  }
  return text + ".end\n";
}

// The number N in "stopped after N states", or -1 when the text has none.
long states_before_stop(const std::string& err) {
  const std::string marker = "stopped after ";
  const std::size_t at = err.find(marker);
  if (at == std::string::npos) return -1;
  return std::strtol(err.c_str() + at + marker.size(), nullptr, 10);
}

// A file-size limit met early in the exploration, by each format alone and
// by one of two, the signal it raises left to its default: the run stops at
// the state where the write failed, not at its end, naming the file and the
// system's reason; every previous file stays and no temporary is left.
TEST(OutputFiles, AWriteErrorMidRunStopsTheRunThereAndKeepsThePreviousFiles) {
  struct write_error_case {
    std::vector<std::string> options;
    const char* failing_suffix;
  };
  const write_error_case cases[] = {
      {{"-doc"}, ".doc"},           {{"-oc"}, ".oc"},   {{"-morvik"}, ".mvk"}, {{"-kiss"}, ".kiss2"},
      {{"-dot"}, ".dot"},           {{"-kiss", "-doc"}, ".doc"},
  };
  const rlim_t limit = 16 * 1024;
  for (const write_error_case& c : cases) {
    std::string directory = make_temporary_directory();
    write_file(directory + "/t.blif", counter_of_twelve_latches());
    write_file(directory + "/t.log", "");
    for (const output_format& format : every_format)
      write_file(directory + "/t" + format.suffix, "previous" + format.suffix + "\n");
    const std::vector<std::string> names_before = names_in(directory);
    std::vector<std::string> options = c.options;
    options.push_back("-compact");

    ProcessResult result = netfold_test::run_in_child([&] {
      struct rlimit file_size = {limit, limit};
      setrlimit(RLIMIT_FSIZE, &file_size);
      if (chdir(directory.c_str()) != 0) _exit(126);
      int null_fd = open("/dev/null", O_WRONLY);
      dup2(null_fd, 1);
      const std::string path = netfold_path();
      std::vector<const char*> arguments{path.c_str(), "t"};
      for (const std::string& option : options) arguments.push_back(option.c_str());
      arguments.push_back(nullptr);
      execv(path.c_str(), const_cast<char* const*>(arguments.data()));
      _exit(127);
    });
    const std::string what = c.options.front() + " (" + std::to_string(c.options.size()) + " formats)";
    EXPECT_EQ(result.exit_code, 1) << what << "\n" << result.err;
    EXPECT_NE(result.err.find(std::string("cannot write file t") + c.failing_suffix + ": File too large\n"),
              std::string::npos)
        << what << "\n" << result.err;
    const long explored = states_before_stop(result.err);
    EXPECT_GT(explored, 0) << what << "\n" << result.err;
    EXPECT_LT(explored, 4096) << what << ": the run must stop when the write fails, not at its end";
    EXPECT_NE(result.err.find("the outputs were not replaced"), std::string::npos) << what;
    EXPECT_EQ(names_in(directory), names_before) << what << ": no temporary is left";
    for (const output_format& format : every_format)
      EXPECT_EQ(read_file(directory + "/t" + format.suffix), "previous" + format.suffix + "\n")
          << format.suffix << " when " << what << " fails";
  }
}

TEST(OutputFiles, AFailedWriteIsReportedAndLeavesNoFileBehind) {
  std::string directory = make_temporary_directory();
  write_file(directory + "/t.blif", toggle_with_long_outputs());
  ProcessResult result = run_netfold_doc(directory, limit_files_to_64_kib_without_signal);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("cannot write file t.doc: File too large\n"), std::string::npos) << result.err;
  EXPECT_FALSE(file_exists(directory + "/t.doc"));
  EXPECT_FALSE(has_partial_file(directory));
}

TEST(OutputFiles, NewFilesFollowTheUmaskAndReplacedFilesKeepTheirPermissions) {
  std::string directory = make_temporary_directory();
  write_file(directory + "/t.blif", toggle_with_long_outputs());
  ProcessResult created = run_netfold_doc(directory, set_umask_022);
  ASSERT_EQ(created.exit_code, 0) << created.err;
  EXPECT_EQ(permissions_of(directory + "/t.doc"), 0644u);

  chmod((directory + "/t.doc").c_str(), 0640);
  ProcessResult replaced = run_netfold_doc(directory, set_umask_022);
  ASSERT_EQ(replaced.exit_code, 0) << replaced.err;
  EXPECT_EQ(permissions_of(directory + "/t.doc"), 0640u);
  EXPECT_FALSE(has_partial_file(directory));
}

// A full disk met by any one file of the set: for each format in turn, a
// file-size limit that the other requested files fit under and that
// format's file does not. The run fails on that file, and no file of the
// set is replaced, not even those written completely before it. A run
// without the limit then replaces them all.
TEST(OutputFiles, AFileThatCannotBeWrittenLeavesThePreviousFilesOfEveryFormat) {
  std::set<std::string> failed_formats;
  for (const std::string& netlist : {toggle_with_long_outputs(), toggle_with_silent_outputs()}) {
    std::string reference = make_temporary_directory();
    write_file(reference + "/t.blif", netlist);
    std::vector<std::string> all_options;
    for (const output_format& format : every_format) all_options.push_back(format.option);
    ProcessResult complete = run_netfold_with_file_size_limit(reference, all_options, 0);
    ASSERT_EQ(complete.exit_code, 0) << complete.err;

    for (const output_format& failing : every_format) {
      const std::size_t failing_size = read_file(reference + "/t" + failing.suffix).size();
      std::vector<std::string> options{failing.option};
      rlim_t limit = complete.err.size() + 1024;  // room for the messages
      for (const output_format& other : every_format) {
        std::size_t size = read_file(reference + "/t" + other.suffix).size();
        if (size >= failing_size) continue;
        options.push_back(other.option);
        limit = std::max<rlim_t>(limit, size);
      }
      if (failing_size <= limit) continue;  // no limit makes this file the one that fails

      std::string directory = make_temporary_directory();
      write_file(directory + "/t.blif", netlist);
      write_file(directory + "/t.log", "");
      for (const output_format& format : every_format)
        write_file(directory + "/t" + format.suffix, "previous" + format.suffix + "\n");
      const std::vector<std::string> names_before = names_in(directory);

      ProcessResult result = run_netfold_with_file_size_limit(directory, options, limit);
      EXPECT_EQ(result.exit_code, 1) << failing.suffix << "\n" << result.err;
      EXPECT_NE(result.err.find("cannot write file t" + failing.suffix + ": File too large\n"), std::string::npos)
          << failing.suffix << "\n" << result.err;
      EXPECT_EQ(names_in(directory), names_before) << failing.suffix << ": no temporary is left";
      for (const output_format& format : every_format)
        EXPECT_EQ(read_file(directory + "/t" + format.suffix), "previous" + format.suffix + "\n")
            << format.suffix << " when " << failing.suffix << " fails";
      failed_formats.insert(failing.suffix);

      ProcessResult replacing = run_netfold_with_file_size_limit(directory, all_options, 0);
      EXPECT_EQ(replacing.exit_code, 0) << replacing.err;
      for (const output_format& format : every_format)
        EXPECT_EQ(read_file(directory + "/t" + format.suffix), read_file(reference + "/t" + format.suffix))
            << format.suffix << " is replaced";
      EXPECT_EQ(names_in(directory), names_before);
    }
  }
  EXPECT_EQ(failed_formats.size(), std::size(every_format)) << "every format must once be the file that fails";
}

// The system calls of a run, as strace shows them: every temporary is
// synced before the first rename, so that a crash after a rename finds a
// complete file, and the folder after the last, so that the renames last.
TEST(OutputFiles, EveryTemporaryReachesTheDiskBeforeTheRenamesAndTheFolderAfter) {
  if (std::system("strace -V > /dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"-doc"}, std::vector<std::string>{"-kiss", "-doc", "-dot", "-compact"}}) {
    std::string directory = make_temporary_directory();
    write_file(directory + "/t.blif", toggle_with_long_outputs());
    const std::string trace = directory + "/calls";
    // The leak checker of a sanitized build cannot run under ptrace.
    std::vector<std::string> arguments{"strace", "-f", "-y", "-e", "trace=fsync,rename", "-o", trace,
                                       "-E", "ASAN_OPTIONS=detect_leaks=0", netfold_path(), "t"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    ProcessResult result = netfold_test::run_process(arguments, directory);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    std::istringstream lines(read_file(trace));
    std::set<std::string> synced;
    std::size_t renamed = 0;
    bool folder_synced_after_renames = false;
    for (std::string line; std::getline(lines, line);) {
      const std::size_t sync = line.find("fsync(");
      if (sync != std::string::npos) {
        const std::size_t open = line.find('<', sync), close = line.find('>', open);
        const std::string path = line.substr(open + 1, close - open - 1);
        if (path.find(".partial-") != std::string::npos) {
          EXPECT_EQ(renamed, 0u) << "synced after a rename: " << line;
          synced.insert(path.substr(path.find_last_of('/') + 1));
        }
        folder_synced_after_renames |= renamed > 0 && path.find(".partial-") == std::string::npos &&
                                        line.find(" = 0") != std::string::npos;
        continue;
      }
      const std::size_t rename = line.find("rename(\"");
      if (rename == std::string::npos) continue;
      const std::size_t start = rename + 8, end = line.find('"', start);
      EXPECT_EQ(synced.count(line.substr(start, end - start)), 1u) << "renamed before it was synced: " << line;
      ++renamed;
    }
    EXPECT_EQ(renamed, options.size() - (options.back() == "-compact" ? 1 : 0)) << read_file(trace);
    EXPECT_TRUE(folder_synced_after_renames) << read_file(trace);
  }
}

// A file that becomes impossible to replace after its temporary was made:
// the renames already done cannot be undone, and the message says which.
TEST(OutputFiles, ARenameRefusedMidwayNamesTheFilesAlreadyReplaced) {
  std::string directory = make_temporary_directory();
  const std::string first = directory + "/t.doc", second = directory + "/t.oc", third = directory + "/t.dot";
  write_file(third, "previous\n");
  ProcessResult result = netfold_test::run_in_child([&] {
    output_set outputs;
    for (const std::string& path : {first, second, third}) *outputs.open(path) << "new\n";
    mkdir(second.c_str(), 0755);  // a file cannot be renamed over a folder
    std::exit(outputs.commit() ? 0 : 1);
  });
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "cannot write file " + second + ": Is a directory\nalready replaced by this run: " + first + "\n");
  EXPECT_EQ(read_file(first), "new\n");
  EXPECT_EQ(read_file(third), "previous\n");
  EXPECT_EQ(names_in(directory), (std::vector<std::string>{"t.doc", "t.dot", "t.oc"}));
}

// The signal arrives while the text is half written, as a user's ^C or a
// scheduler's kill would.
TEST(OutputFiles, AnInterruptRemovesTheTemporaryAndEndsTheProcessByItsSignal) {
  struct Case {
    const char* what;
    int signal_number;
    bool ignored_at_start;
  };
  const Case cases[] = {
      {"SIGINT", SIGINT, false},
      {"SIGTERM", SIGTERM, false},
      {"SIGHUP", SIGHUP, false},
      {"SIGHUP under nohup", SIGHUP, true},
  };
  for (const Case& c : cases) {
    std::string directory = make_temporary_directory();
    std::string path = directory + "/t.doc";
    write_file(path, "previous listing\n");
    const std::string text(1 << 20, 'x');
    ProcessResult result = netfold_test::run_in_child([&] {
      if (c.ignored_at_start) signal(c.signal_number, SIG_IGN);
      bool written = write_output_file(path, [&](std::ostream& out) {
        out << text << std::flush;
        raise(c.signal_number);
        out << text;
      });
      std::exit(written ? 0 : 1);
    });
    if (c.ignored_at_start) {
      EXPECT_EQ(result.exit_code, 0) << c.what << "\n" << result.err;
      EXPECT_EQ(read_file(path), text + text) << c.what;
    } else {
      EXPECT_EQ(result.exit_code, 128 + c.signal_number) << c.what << "\n" << result.err;
      EXPECT_EQ(read_file(path), "previous listing\n") << c.what;
    }
    EXPECT_EQ(names_in(directory), std::vector<std::string>{"t.doc"}) << c.what;
  }
}

// The temporary beside a file is named after it; a name at the file-name
// limit leaves no room for the suffix unless the temporary's name gives way.
TEST(OutputFiles, NamesUpToTheFileNameLimitCanBeWritten) {
  for (std::size_t length : {200, 240, 241, 254, 255}) {
    std::string directory = make_temporary_directory();
    std::string name(length, 'n');
    ASSERT_TRUE(can_write_output_file(directory + "/" + name)) << length;
    EXPECT_TRUE(names_in(directory).empty()) << length;
    ASSERT_TRUE(write_output_file(directory + "/" + name, [](std::ostream& out) { out << "text\n"; })) << length;
    EXPECT_EQ(read_file(directory + "/" + name), "text\n") << length;
    EXPECT_EQ(names_in(directory), std::vector<std::string>{name}) << length;
  }
}

// A counter of `bits` bits that counts while its input is 1: 2^bits states
// whose listings take some milliseconds each to write.
std::string counter(int bits) {
  std::string outputs, latches, tables = ".names e c0\n1 1\n";
  for (int i = 0; i < bits; ++i) {
    std::string n = std::to_string(i), next = std::to_string(i + 1);
    outputs += " z" + n;
    latches += ".latch n" + n + " q" + n + " 0\n";
    tables += ".names q" + n + " c" + n + " n" + n + "\n10 1\n01 1\n";
    tables += ".names q" + n + " c" + n + " c" + next + "\n11 1\n";
    tables += ".names q" + n + " z" + n + "\n1 1\n";
  }
  return ".model c\n.inputs e\n.outputs" + outputs + "\n" + latches + tables + ".end\n";
}

// Stops netfold at a moment when one of its temporaries exists, interrupts
// it there, and lets it go on: its handler must clean up. False when every
// write ended before a temporary could be caught.
bool interrupt_while_writing(pid_t netfold, const std::string& directory, int signal_number) {
  int status;
  while (waitpid(netfold, &status, WNOHANG) == 0) {
    if (!has_partial_file(directory)) continue;
    kill(netfold, SIGSTOP);
    waitpid(netfold, &status, WUNTRACED);
    bool caught = has_partial_file(directory);
    if (caught) kill(netfold, signal_number);
    kill(netfold, SIGCONT);
    if (caught) return true;
  }
  return false;
}

// A signal that comes while the set is being renamed into place is held
// back until the whole set is there: the files are all new or all previous.
TEST(OutputFiles, InterruptingTheProgramWhileItWritesLeavesNoTemporary) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    std::string directory = make_temporary_directory();
    write_file(directory + "/t.blif", counter(12));
    for (const output_format& format : every_format) write_file(directory + "/t" + format.suffix, "previous\n");
    const pid_t netfold =
        netfold_test::start_process({netfold_path(), "t", "-doc", "-oc", "-morvik", "-kiss", "-dot"}, directory);
    ASSERT_GT(netfold, 0);
    ASSERT_TRUE(interrupt_while_writing(netfold, directory, signal_number)) << "no temporary was caught";
    int status = 0;
    waitpid(netfold, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << signal_number << " " << status;
    EXPECT_FALSE(has_partial_file(directory)) << signal_number;
    std::size_t previous = 0;
    for (const output_format& format : every_format) previous += read_file(directory + "/t" + format.suffix) == "previous\n";
    EXPECT_TRUE(previous == 0 || previous == std::size(every_format)) << signal_number << ": " << previous << " kept";
  }
}

std::size_t partial_files_in(const std::string& directory) {
  std::size_t count = 0;
  for (const std::string& name : names_in(directory)) count += name.find(".partial-") != std::string::npos;
  return count;
}

// True once the exploration has written part of a body to a spool: more
// temporaries than the five outputs, one of them no longer empty.
bool spools_hold_text(const std::string& directory) {
  if (partial_files_in(directory) <= std::size(every_format)) return false;
  for (const std::string& name : names_in(directory)) {
    struct stat info;
    if (name.find(".partial-") != std::string::npos && stat((directory + "/" + name).c_str(), &info) == 0 &&
        info.st_size > 0)
      return true;
  }
  return false;
}

// The files are written while the states are explored, their bodies to
// spools beside them: a run interrupted then keeps every previous file and
// leaves neither an output's temporary nor a spool.
TEST(OutputFiles, InterruptingTheExplorationLeavesThePreviousFilesAndNoSpool) {
  std::string directory = make_temporary_directory();
  write_file(directory + "/t.blif", counter(12));
  for (const output_format& format : every_format) write_file(directory + "/t" + format.suffix, "previous\n");
  const pid_t netfold =
      netfold_test::start_process({netfold_path(), "t", "-doc", "-oc", "-morvik", "-kiss", "-dot"}, directory);
  ASSERT_GT(netfold, 0);
  int status = 0;
  bool caught = false;
  while (!caught && waitpid(netfold, &status, WNOHANG) == 0) caught = spools_hold_text(directory);
  ASSERT_TRUE(caught) << "the run ended before its spools held any text";
  kill(netfold, SIGTERM);
  waitpid(netfold, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(partial_files_in(directory), 0u);
  for (const output_format& format : every_format)
    EXPECT_EQ(read_file(directory + "/t" + format.suffix), "previous\n") << format.suffix;
}

}  // namespace
