/*
 * Starts child processes for the tests and manages their temporary files. run_process and
 * run_in_child both go through run_redirected, which sends the child's output to two files and
 * reads them back once waitpid returns; with files instead of pipes, a child that writes a lot
 * cannot block on a full pipe. start_process forks on its own and leaves the waiting to its
 * caller. Directories from make_temporary_directory enter one static list, whose destructor
 * removes them.
 */
#include "support/run_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace netfold_test {
namespace {

std::string temporary_file(const char* tag) {
  std::string pattern = std::string("/tmp/netfold-") + tag + "-XXXXXX";
  // mkstemp fills in the pattern in place and creates the file, so the child can later open it
  // without O_CREAT.
  int fd = mkstemp(&pattern[0]);
  if (fd < 0) throw std::runtime_error("cannot create a temporary file");
  close(fd);
  return pattern;
}

// The directories made by this test program, removed when it ends. A child
// forked by run_in_child ends through exit too, with a copy of the list:
// each process removes the directories it made itself, so that those of a
// child do not outlive it and those of the parent outlive every child.
class temporary_directories {
 public:
  void add(const std::string& path) { paths.push_back({getpid(), path}); }
  ~temporary_directories() {
    std::error_code ignored;
    for (const auto& [maker, path] : paths)
      if (maker == getpid()) std::filesystem::remove_all(path, ignored);
  }

 private:
  std::vector<std::pair<pid_t, std::string>> paths;
};

// Folds both endings into one number: exit status 2 stays 2, while death by signal 11 gives 128 +
// 11 = 139.
int decode_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Forks; the child redirects its standard streams to files and runs `body`,
// which must not return. The parent waits and reads the files back.
ProcessResult run_redirected(const std::function<void()>& body) {
  std::string out_path = temporary_file("out");
  std::string err_path = temporary_file("err");
  // Text still buffered at the fork would be copied into the child and turn up in its captured
  // output as well.
  std::cout.flush();
  std::cerr.flush();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_TRUNC);
    int err = open(err_path.c_str(), O_WRONLY | O_TRUNC);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    unsetenv("DISPLAY");
    body();
    // Reached only when `body` returns: _exit flushes no stream, so buffered output would be lost
    // without these two calls.
    std::cout.flush();
    std::cerr.flush();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ProcessResult result;
  result.exit_code = decode_status(status);
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  std::remove(out_path.c_str());
  std::remove(err_path.c_str());
  return result;
}

}  // namespace

ProcessResult run_process(const std::vector<std::string>& argv,
                          const std::string& working_directory) {
  return run_redirected([&] {
    // The child can report a failure only through its exit code: 126 for a directory it cannot
    // enter, 127 for a program it cannot execute.
    if (chdir(working_directory.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  });
}

ProcessResult run_in_child(const std::function<void()>& body) {
  return run_redirected(body);
}

int start_process(const std::vector<std::string>& argv, const std::string& working_directory) {
  std::vector<char*> arguments;
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  const pid_t child = fork();
  // Covers two cases: the parent gets the child's id, and a failed fork passes on its -1.
  if (child != 0) return child;
  if (chdir(working_directory.c_str()) != 0) _exit(126);
  const int null_fd = open("/dev/null", O_WRONLY);
  dup2(null_fd, 1);
  dup2(null_fd, 2);
  execv(arguments[0], arguments.data());
  _exit(127);
}

std::string netfold_path() { return NETFOLD_EXE; }

std::string netfold_path_for_any_user() {
  if (geteuid() != 0) return netfold_path();
  // The static makes the copy once per process. mkdtemp creates a directory with mode 0700, so it
  // must be opened to 0755 before another user can reach the file.
  static const std::string copy = [] {
    const std::string directory = make_temporary_directory();
    chmod(directory.c_str(), 0755);
    const std::string path = directory + "/netfold";
    std::filesystem::copy_file(netfold_path(), path);
    chmod(path.c_str(), 0755);
    return path;
  }();
  return copy;
}

std::string make_temporary_directory() {
  std::string pattern = "/tmp/netfold-test-XXXXXX";
  if (mkdtemp(&pattern[0]) == nullptr) throw std::runtime_error("cannot create a temporary directory");
  static temporary_directories made;
  made.add(pattern);
  return pattern;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

bool file_exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

std::vector<std::string> names_in(const std::string& directory) {
  std::vector<std::string> names;
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return names;
  while (dirent* entry = readdir(listing)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(listing);
  // readdir gives no particular order; sorting keeps it the same from run to run.
  std::sort(names.begin(), names.end());
  return names;
}

bool drop_root_privileges() {
  if (geteuid() != 0) return true;
  const uid_t nobody = 65534;
  // The order matters: once setuid has given up root, the process may no longer change its groups.
  return setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0;
}

}  // namespace netfold_test
