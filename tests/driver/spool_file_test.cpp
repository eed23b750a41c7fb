// A spool's text copied into a file output after what the output holds, by
// the system where it can copy between the two files and through the stream
// where it cannot; a write that fails on the way fails the output.

#include "driver/descriptor_buffer.h"
#include "driver/interrupt_cleanup.h"
#include "driver/spool_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

namespace {

std::string temporary_directory() {
  char pattern[] = "/tmp/netfold-spool-XXXXXX";
  const char* made = mkdtemp(pattern);
  return made != nullptr ? made : "";
}

std::string contents_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Lines enough to span several of the stream's buffers.
std::string spooled_text() {
  std::string text;
  for (int line = 0; text.size() < (std::size_t(3) << 20); ++line) text += std::to_string(line) + " 1-0 s1 s2 01\n";
  return text;
}

// Writes `body` to a spool in `directory` and copies it into `os` after
// `header`; the spool's file is gone afterwards.
void spool_into(const std::string& directory, const std::string& header, const std::string& body, std::ostream& os) {
  std::string spool_path = directory + "/spool-XXXXXX";
  const int descriptor = create_temporary_file(spool_path);
  ASSERT_GE(descriptor, 0);
  spool_file spool(spool_path, descriptor, std::make_shared<int>(0));
  spool.stream() << body;
  os << header;
  spool.copy_to(os);
  EXPECT_NE(access(spool_path.c_str(), F_OK), 0) << "the spool's file is left";
}

struct output_case {
  const char* what;
  int flags;
};

TEST(SpoolFile, ItsTextFollowsTheHeaderWhateverTheOutputFile) {
  const output_case cases[] = {
      {"a file the system copies into", O_WRONLY | O_CREAT | O_TRUNC},
      {"a file opened for appending, which it does not", O_WRONLY | O_CREAT | O_TRUNC | O_APPEND},
  };
  const std::string body = spooled_text();
  for (const output_case& c : cases) {
    const std::string directory = temporary_directory();
    const std::string path = directory + "/out.kiss2";
    descriptor_buffer buffer(open(path.c_str(), c.flags, 0644));
    std::ostream os(&buffer);
    spool_into(directory, ".i 2\n.o 2\n", body, os);
    os << ".e\n";
    EXPECT_TRUE(os.good()) << c.what;
    EXPECT_TRUE(buffer.close()) << c.what;
    EXPECT_EQ(contents_of(path), ".i 2\n.o 2\n" + body + ".e\n") << c.what;
    std::system(("rm -rf " + directory).c_str());
  }
}

// The spool fits under the file-size limit, the output with its header does
// not: the copy stops there, with the system's reason.
TEST(SpoolFile, AnOutputThatCannotHoldTheCopyFailsWithTheReason) {
  const std::string directory = temporary_directory();
  const std::string body = spooled_text();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlim_t limit = body.size() + 100;
    const struct rlimit file_size = {limit, limit};
    setrlimit(RLIMIT_FSIZE, &file_size);
    descriptor_buffer buffer(open((directory + "/out.kiss2").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
    std::ostream os(&buffer);
    spool_into(directory, std::string(1000, '#'), body, os);
    _exit(os.fail() && buffer.error() == EFBIG ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the output did not fail with EFBIG";
  std::system(("rm -rf " + directory).c_str());
}

}  // namespace
