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

#include <cstdlib>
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

TEST(OutputFiles, ARunKilledWhileWritingLeavesTheFinalNameUntouched) {
  std::string directory = make_temporary_directory();
  write_file(directory + "/t.blif", toggle_with_long_outputs());
  write_file(directory + "/t.doc", "previous listing\n");
  ProcessResult result = run_netfold_doc(directory, limit_files_to_64_kib);
  EXPECT_EQ(result.exit_code, 128 + SIGXFSZ) << result.err;
  EXPECT_EQ(read_file(directory + "/t.doc"), "previous listing\n");
}

TEST(OutputFiles, AFailedWriteIsReportedAndLeavesNoFileBehind) {
  std::string directory = make_temporary_directory();
  write_file(directory + "/t.blif", toggle_with_long_outputs());
  ProcessResult result = run_netfold_doc(directory, limit_files_to_64_kib_without_signal);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("cannot write file t.doc: writing failed"), std::string::npos) << result.err;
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

TEST(OutputFiles, InterruptingTheProgramWhileItWritesLeavesNoTemporary) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    std::string directory = make_temporary_directory();
    write_file(directory + "/t.blif", counter(12));
    pid_t netfold = fork();
    ASSERT_GE(netfold, 0);
    if (netfold == 0) {
      if (chdir(directory.c_str()) != 0) _exit(126);
      int null_fd = open("/dev/null", O_WRONLY);
      dup2(null_fd, 1);
      dup2(null_fd, 2);
      std::string path = netfold_path();
      execl(path.c_str(), path.c_str(), "t", "-doc", "-oc", "-morvik", "-kiss", "-dot", static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_TRUE(interrupt_while_writing(netfold, directory, signal_number)) << "no temporary was caught";
    int status = 0;
    waitpid(netfold, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << signal_number << " " << status;
    EXPECT_FALSE(has_partial_file(directory)) << signal_number;
  }
}

}  // namespace
