#include "driver/output_file.h"

#include "util/formspp.h"

#include <sys/stat.h>
#include <unistd.h>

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
  temporary = path + ".partial-XXXXXX";
  int descriptor = mkstemp(&temporary[0]);
  if (descriptor < 0) return false;
  bool permitted = fchmod(descriptor, final_permissions(path)) == 0;
  close(descriptor);
  if (!permitted) std::remove(temporary.c_str());
  return permitted;
}

}  // namespace

bool write_output_file(const std::string& path, const std::function<void(std::ostream&)>& write) {
  if (is_read_only_file(path)) return report_failure(path, "the file is read-only");
  std::string temporary;
  if (!create_temporary_beside(path, temporary)) return report_failure(path, std::strerror(errno));

  std::ofstream out(temporary, std::ios::out | std::ios::trunc | std::ios::binary);
  write(out);
  out.flush();
  bool written = out.good();
  out.close();
  if (!written || out.fail()) {
    std::remove(temporary.c_str());
    return report_failure(path, "writing failed (is the disk full?)");
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::string reason = std::strerror(errno);
    std::remove(temporary.c_str());
    return report_failure(path, reason);
  }
  return true;
}
