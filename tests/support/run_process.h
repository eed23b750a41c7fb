#ifndef NETFOLD_TESTS_SUPPORT_RUN_PROCESS_H
#define NETFOLD_TESTS_SUPPORT_RUN_PROCESS_H

#include <functional>
#include <string>
#include <vector>

namespace netfold_test {

/// What a finished child process left behind.
struct ProcessResult {
  int exit_code = -1;  ///< exit status, or 128 + signal number when killed
  std::string out;     ///< everything written to standard output
  std::string err;     ///< everything written to standard error
};

/// Runs argv[0] (searched in PATH) with the given arguments in directory
/// `working_directory`, with standard input from /dev/null and no DISPLAY,
/// so message boxes take their headless path.
ProcessResult run_process(const std::vector<std::string>& argv,
                          const std::string& working_directory = ".");

/// Starts argv[0] (a path) with the given arguments in `working_directory`,
/// its standard output and error thrown away, and returns its process id
/// without waiting: for tests that stop it while it runs. -1 when it cannot
/// be started.
int start_process(const std::vector<std::string>& argv, const std::string& working_directory);

/// Runs `body` in a forked child with no DISPLAY and collects what it wrote
/// to the standard streams and how it ended. For code that ends the process.
ProcessResult run_in_child(const std::function<void()>& body);

/// Path of the netfold executable under test.
std::string netfold_path();

/// The executable under test as a child that drops its root privileges
/// (drop_root_privileges) can run it: for root, a copy in a folder every
/// user can enter, since the build may lie below a private folder.
std::string netfold_path_for_any_user();

/// A fresh, empty directory under the system's temporary folder.
std::string make_temporary_directory();

/// The whole content of a file, or "" when it cannot be read.
std::string read_file(const std::string& path);

/// Writes `content` to `path`, replacing the file.
void write_file(const std::string& path, const std::string& content);

/// True when `path` names an existing file or directory.
bool file_exists(const std::string& path);

/// The names in `directory`, without "." and "..", sorted.
std::vector<std::string> names_in(const std::string& directory);

/// In a child process run as root, switches to the unprivileged user 65534
/// so that file permissions apply; false when that is refused. Does nothing
/// for any other user.
bool drop_root_privileges();

}  // namespace netfold_test

#endif
