// The netlist is read in one go, and a file that cannot be read says why.

#include "driver/netlist_file.h"
#include "support/run_process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

using netfold_test::make_temporary_directory;
using netfold_test::ProcessResult;
using netfold_test::write_file;

namespace {

TEST(NetlistFile, TheWholeTextIsReadOrTheSystemsReasonGiven) {
  // Larger than one read, with bytes a text stream might alter.
  std::string long_text(200 * 1024, 'a');
  // The explicit length 4 keeps the leading null byte, where a plain literal would end at once.
  // The text comes to 204800 + 4 + 18 = 204822 bytes.
  long_text += std::string("\0\r\n\x1a", 4) + "no final line feed";
  struct Case {
    const char* what;
    std::function<std::string(const std::string&)> make;  // the path, from a fresh folder
    // The errno value expected from the read, 0 for success.
    int error;
    std::string text;
  };
  // Each failing row expects an empty text beside its error. The overlong name has 300 + 5 = 305
  // bytes, above the usual limit of 255 for one path component.
  const Case cases[] = {
      {"a long file", [&](const std::string& d) { write_file(d + "/n.blif", long_text); return d + "/n.blif"; },
       0, long_text},
      {"an empty file", [](const std::string& d) { write_file(d + "/n.blif", ""); return d + "/n.blif"; }, 0, ""},
      {"a missing file", [](const std::string& d) { return d + "/n.blif"; }, ENOENT, ""},
      {"a folder", [](const std::string& d) { mkdir((d + "/n.blif").c_str(), 0755); return d + "/n.blif"; },
       EISDIR, ""},
      {"a symbolic link to itself",
       [](const std::string& d) { symlink("n.blif", (d + "/n.blif").c_str()); return d + "/n.blif"; }, ELOOP, ""},
      {"a name over the limit", [](const std::string& d) { return d + "/" + std::string(300, 'n') + ".blif"; },
       ENAMETOOLONG, ""},
      {"a file used as a folder", [](const std::string& d) { write_file(d + "/f", "x"); return d + "/f/n.blif"; },
       ENOTDIR, ""},
  };
  for (const Case& c : cases) {
    std::string path = c.make(make_temporary_directory());
    // Filled beforehand so that the rows expecting "" show that old contents are dropped, on
    // failure as well as for an empty file.
    std::string text = "left from before";
    int error = read_netlist_file(path, text);
    EXPECT_EQ(error, c.error) << c.what << ": " << std::strerror(error);
    EXPECT_EQ(text, c.text) << c.what;
  }
}

// Root reads every file, so the check runs as an unprivileged user.
TEST(NetlistFile, AFileWithoutReadPermissionGivesItsReason) {
  std::string directory = make_temporary_directory();
  // Others may now pass through the folder, so EACCES can come only from the file's own mode.
  chmod(directory.c_str(), 0755);
  write_file(directory + "/n.blif", ".model n\n");
  // Write permission alone: even the owner cannot read, so the check also holds when the tests run
  // without root.
  chmod((directory + "/n.blif").c_str(), 0200);
  // Privileges are dropped in a child so that the test process keeps its own. The error travels
  // back as the exit status, with 200 set apart for a failed drop.
  ProcessResult result = netfold_test::run_in_child([&] {
    if (!netfold_test::drop_root_privileges()) std::exit(200);
    std::string text;
    std::exit(read_netlist_file(directory + "/n.blif", text));
  });
  if (result.exit_code == 200) GTEST_SKIP() << "running as root and cannot switch to an unprivileged user";
  EXPECT_EQ(result.exit_code, EACCES) << std::strerror(result.exit_code);
}

}  // namespace
