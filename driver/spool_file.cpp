/*
 * Text written to the stream passes through the buffer into a temporary file; copying closes the
 * buffer, reopens the file by path and appends its bytes to the target. An error slot shared with
 * the creator keeps the first failure, and a non-empty path marks that the file is still to be
 * removed.
 */
#include "driver/spool_file.h"

#include "driver/interrupt_cleanup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

// Members are built in declaration order, so the buffer receives first_error before the last
// initializer moves it away.
spool_file::spool_file(std::string path, int descriptor, std::shared_ptr<int> first_error)
    : path(std::move(path)), buffer(descriptor, first_error), out(&buffer), first_error(std::move(first_error)) {}

spool_file::~spool_file() { remove(); }

void spool_file::record(int error) {
  if (*first_error == 0) *first_error = error;
}

// The path is cleared below, so the destructor does nothing after copy_to.
void spool_file::remove() {
  if (path.empty()) return;
  std::remove(path.c_str());
  release_temporary_file(path);
  path.clear();
}

void spool_file::copy_to(std::ostream& os) {
  if (!buffer.close()) {
    record(buffer.error() != 0 ? buffer.error() : EIO);
    os.setstate(std::ios::badbit);
    remove();
    return;
  }
  int descriptor = open(path.c_str(), O_RDONLY);
  if (descriptor < 0) record(errno);
  // A file output takes the spool from file to file.
  auto* file = dynamic_cast<descriptor_buffer*>(os.rdbuf());
  bool copied = false;
  if (descriptor >= 0 && os && file != nullptr) {
    copied = file->append_file_contents(descriptor);
    if (file->error() != 0) os.setstate(std::ios::badbit);
  }
  std::vector<char> chunk(std::size_t(1) << 16);
  while (!copied && descriptor >= 0 && os) {
    ssize_t count = read(descriptor, chunk.data(), chunk.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) record(errno);
    if (count <= 0) break;
    os.write(chunk.data(), count);
  }
  if (descriptor >= 0) close(descriptor);
  // This also fails the target for an error recorded before this copy began.
  if (*first_error != 0) os.setstate(std::ios::badbit);
  remove();
}
