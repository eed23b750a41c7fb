/*
 * Reads a whole file into memory with plain POSIX calls, whose errno value tells the caller why it
 * failed. An open or read interrupted by a signal is tried again and does not count as a failure.
 */
#include "driver/netlist_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Appends everything left on `descriptor` to `text`; 0 or the errno value.
int read_to_end(int descriptor, std::string& text) {
  char block[64 * 1024];
  for (;;) {
    ssize_t count = ::read(descriptor, block, sizeof block);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    if (count == 0) return 0;
    text.append(block, static_cast<std::size_t>(count));
  }
}

}  // namespace

int read_netlist_file(const std::string& path, std::string& text) {
  text.clear();
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return errno;
  // After a failure midway, `text` keeps what was read before it.
  int error = read_to_end(descriptor, text);
  ::close(descriptor);
  return error;
}
