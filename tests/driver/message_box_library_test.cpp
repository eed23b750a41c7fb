#include "support/run_process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

using netfold_test::make_temporary_directory;
using netfold_test::names_in;
using netfold_test::netfold_path;
using netfold_test::ProcessResult;
using netfold_test::read_file;
using netfold_test::run_in_child;

namespace {

const std::string box_library_name =
    std::filesystem::path(NETFOLD_MESSAGE_BOX_LIBRARY).filename().string();

// A display name no X server answers: a box library that is loaded finds no
// display and the text still goes to standard error.
const char* const unreachable_display = ":9971";

struct traced_run {
  ProcessResult result;
  std::set<std::string> loaded;  ///< file names of the shared objects mapped
};

// The shared objects the dynamic loader maps, by file name, from its trace
// (which also names the places a dlopen merely tried).
std::set<std::string> loaded_objects(const std::string& trace_directory) {
  std::set<std::string> loaded;
  const std::regex object("file=(\\S+) \\[[0-9]+\\];  generating link map");
  for (const std::string& name : names_in(trace_directory)) {
    const std::string trace = read_file(trace_directory + "/" + name);
    for (std::sregex_iterator it(trace.begin(), trace.end(), object), end; it != end; ++it)
      loaded.insert(std::filesystem::path((*it)[1].str()).filename().string());
  }
  return loaded;
}

// `program -v` run from `directory`, with DISPLAY set to `display` (unset
// when null) and the loader's trace of the objects it maps.
traced_run show_version(const std::string& program, const std::string& directory, const char* display,
                        const std::string& library_path = "") {
  const std::string trace_directory = make_temporary_directory();
  traced_run run;
  run.result = run_in_child([&] {
    if (display != nullptr) setenv("DISPLAY", display, 1);
    if (!library_path.empty()) setenv("LD_LIBRARY_PATH", library_path.c_str(), 1);
    setenv("LD_DEBUG", "files", 1);
    setenv("LD_DEBUG_OUTPUT", (trace_directory + "/loader").c_str(), 1);
    if (chdir(directory.c_str()) != 0) _exit(126);
    execl(program.c_str(), program.c_str(), "-v", static_cast<char*>(nullptr));
    _exit(127);
  });
  run.loaded = loaded_objects(trace_directory);
  return run;
}

std::string copy_executable(const std::string& from, const std::string& to) {
  std::filesystem::create_directories(std::filesystem::path(to).parent_path());
  std::filesystem::copy_file(from, to);
  chmod(to.c_str(), 0755);
  return to;
}

bool is_runtime(const std::string& object) {
  const char* const runtimes[] = {"libc.so", "libm.so", "libstdc++.so", "libgcc_s.so",
                                  "libasan.so", "libubsan.so"};  // the last two in sanitized builds
  for (const char* runtime : runtimes)
    if (object.rfind(runtime, 0) == 0) return true;
  return false;
}

}  // namespace

TEST(MessageBoxLibrary, AHeadlessRunMapsOnlyTheRuntimes) {
  traced_run run = show_version(netfold_path(), make_temporary_directory(), nullptr);
  EXPECT_EQ(run.result.exit_code, 0);
  EXPECT_NE(run.result.err.find("version"), std::string::npos) << run.result.err;
  ASSERT_FALSE(run.loaded.empty()) << "the loader wrote no trace";
  for (const std::string& object : run.loaded) EXPECT_TRUE(is_runtime(object)) << object;
}

// The library is loaded only from beside the program or from the installed
// layout's lib/netfold: never from the current folder or a search path that
// the environment sets. Where it is not found, the text goes to standard
// error as without a display.
TEST(MessageBoxLibrary, IsLoadedOnlyFromBesideTheProgramOrTheInstalledLayout) {
  const std::string headless_text = show_version(netfold_path(), ".", nullptr).result.err;
  const std::string root = make_temporary_directory();
  const std::string installed = copy_executable(netfold_path(), root + "/prefix/bin/netfold");
  copy_executable(NETFOLD_MESSAGE_BOX_LIBRARY, root + "/prefix/lib/netfold/" + box_library_name);
  const std::string alone = copy_executable(netfold_path(), root + "/alone/netfold");
  const std::string current = root + "/current";
  copy_executable(NETFOLD_MESSAGE_BOX_LIBRARY, current + "/" + box_library_name);

  struct Case {
    const char* what;
    std::string program;
    std::string library_path;
    bool loads_library;
  };
  const Case cases[] = {
      {"beside the program (build tree)", netfold_path(), "", true},
      {"installed layout", installed, "", true},
      {"program alone, library in the current folder and LD_LIBRARY_PATH", alone, current, false},
  };
  for (const Case& c : cases) {
    traced_run run = show_version(c.program, current, unreachable_display, c.library_path);
    EXPECT_EQ(run.result.exit_code, 0) << c.what;
    EXPECT_EQ(run.result.err, headless_text) << c.what;
    EXPECT_EQ(run.loaded.count(box_library_name), c.loads_library ? 1u : 0u) << c.what;
  }
}
