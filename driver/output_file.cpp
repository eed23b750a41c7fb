#include "driver/output_file.h"

#include "driver/interrupt_cleanup.h"
#include "util/formspp.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

bool report_failure(const std::string& path, const std::string& reason) {
  fl_show_Smessages("cannot write file " + path + ": " + reason);
  return false;
}

// Even root must not silently replace a file its owner marked read-only.
bool is_read_only_file(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return false;
  return S_ISREG(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// The final name followed by a unique suffix. When the final name is close to
// the file-name limit, its end gives way to the suffix, so that every name
// that can be written has a temporary that can be created.
std::string temporary_pattern_for(const std::string& path) {
  const std::string suffix = ".partial-XXXXXX";
  std::size_t name_start = path.find_last_of('/') + 1;  // 0 without a folder
  std::size_t kept = std::min(path.size() - name_start, std::size_t(NAME_MAX) - suffix.size());
  return path.substr(0, name_start + kept) + suffix;
}

void remove_temporary(const std::string& temporary) {
  std::remove(temporary.c_str());
  release_temporary_file(temporary);
}

// The permissions the file will have once in place: those of the file it
// replaces, or those a newly created file gets under the user's umask.
// mkstemp makes the temporary readable by its owner only.
mode_t final_permissions(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Creates an empty, uniquely named file in the directory of `path`.
bool create_temporary_beside(const std::string& path, std::string& temporary) {
  temporary = temporary_pattern_for(path);
  int descriptor = create_temporary_file(temporary);
  if (descriptor < 0) return false;
  bool permitted = fchmod(descriptor, final_permissions(path)) == 0;
  int error = errno;
  close(descriptor);
  if (!permitted) remove_temporary(temporary);
  errno = error;
  return permitted;
}

// False, once reported, when what stands at `path` must not be replaced or
// `path` cannot name a file at all (a name over the limit, say). rename
// replaces a symbolic link itself, but not a folder.
bool may_replace(const std::string& path) {
  if (is_read_only_file(path)) return report_failure(path, "the file is read-only");
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return errno == ENOENT || report_failure(path, std::strerror(errno));
  if (S_ISDIR(info.st_mode)) return report_failure(path, std::strerror(EISDIR));
  return true;
}

}  // namespace

bool can_write_output_file(const std::string& path) {
  if (!may_replace(path)) return false;
  std::string probe;
  if (!create_temporary_beside(path, probe)) return report_failure(path, std::strerror(errno));
  remove_temporary(probe);
  return true;
}

bool write_output_file(const std::string& path, const std::function<void(std::ostream&)>& write) {
  if (!may_replace(path)) return false;
  std::string temporary;
  if (!create_temporary_beside(path, temporary)) return report_failure(path, std::strerror(errno));

  std::ofstream out(temporary, std::ios::out | std::ios::trunc | std::ios::binary);
  write(out);
  out.flush();
  bool written = out.good();
  out.close();
  if (!written || out.fail()) {
    remove_temporary(temporary);
    return report_failure(path, "writing failed (is the disk full?)");
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::string reason = std::strerror(errno);
    remove_temporary(temporary);
    return report_failure(path, reason);
  }
  release_temporary_file(temporary);
  return true;
}
