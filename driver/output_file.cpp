#include "driver/output_file.h"

#include "driver/descriptor_buffer.h"
#include "driver/interrupt_cleanup.h"
#include "driver/spool_file.h"
#include "util/formspp.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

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

// Creates an empty, uniquely named file in the directory of `path` and
// returns its open descriptor, or -1 with errno set.
int create_temporary_beside(const std::string& path, std::string& temporary) {
  temporary = temporary_pattern_for(path);
  int descriptor = create_temporary_file(temporary);
  if (descriptor < 0) return -1;
  if (fchmod(descriptor, final_permissions(path)) == 0) return descriptor;
  int error = errno;
  close(descriptor);
  remove_temporary(temporary);
  errno = error;
  return -1;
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

struct output_set::pending_file {
  pending_file(const std::string& final_path, const std::string& temporary_path, int descriptor)
      : path(final_path), temporary(temporary_path), buffer(descriptor), stream(&buffer) {}

  std::string path;
  std::string temporary;  ///< empty once renamed into place or removed
  descriptor_buffer buffer;
  std::ostream stream;
  std::shared_ptr<int> spool_error = std::make_shared<int>(0);  ///< the errno of its spools' first failure
};

output_set::output_set() = default;

output_set::~output_set() { abandon(); }

std::ostream* output_set::open(const std::string& path) {
  if (!may_replace(path)) return nullptr;
  std::string temporary;
  int descriptor = create_temporary_beside(path, temporary);
  if (descriptor < 0) {
    report_failure(path, std::strerror(errno));
    return nullptr;
  }
  files_.push_back(std::make_unique<pending_file>(path, temporary, descriptor));
  return &files_.back()->stream;
}

std::unique_ptr<spool> output_set::open_spool(const std::string& path) {
  auto file = std::find_if(files_.begin(), files_.end(),
                           [&](const std::unique_ptr<pending_file>& pending) { return pending->path == path; });
  if (file == files_.end()) return nullptr;
  std::string temporary = temporary_pattern_for(path);
  int descriptor = create_temporary_file(temporary);
  if (descriptor < 0) {
    report_failure(path, std::strerror(errno));
    return nullptr;
  }
  return std::make_unique<spool_file>(temporary, descriptor, (*file)->spool_error);
}

namespace {

// Why output to a file or to one of its spools failed. A stream can also
// fail without a system error (a writer that sets its state itself).
std::string failure_reason(const std::ostream& stream, const descriptor_buffer& buffer, int spool_error) {
  if (buffer.error() != 0) return std::strerror(buffer.error());
  if (spool_error != 0) return std::strerror(spool_error);
  if (!stream.good()) return "writing failed";
  return "";
}

// False, once reported, when any output to the file or to one of its spools
// failed. The data reach the disk before any file is renamed, so that a crash
// after the renames finds complete files under the final names.
bool finish_writing(const std::string& path, std::ostream& stream, descriptor_buffer& buffer, int spool_error) {
  const bool on_disk = buffer.write_to_disk();
  const bool closed = buffer.close();
  if (on_disk && closed && stream.good() && spool_error == 0) return true;
  return report_failure(path, failure_reason(stream, buffer, spool_error));
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The renames are made durable. They are done by then and cannot be taken
// back, and some file systems cannot sync a folder at all: a failure here
// changes nothing the run can still act on.
void sync_folders_of(const std::vector<std::string>& paths) {
  std::vector<std::string> folders;
  for (const std::string& path : paths) folders.push_back(folder_of(path));
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  for (const std::string& folder : folders) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) continue;
    while (fsync(descriptor) != 0 && errno == EINTR) {
    }
    close(descriptor);
  }
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace

std::string output_set::first_failure() const {
  for (const std::unique_ptr<pending_file>& file : files_) {
    const std::string reason = failure_reason(file->stream, file->buffer, *file->spool_error);
    if (!reason.empty()) return "cannot write file " + file->path + ": " + reason;
  }
  return "";
}

bool output_set::commit() {
  bool all_written = true;
  for (const std::unique_ptr<pending_file>& file : files_)
    all_written &= finish_writing(file->path, file->stream, file->buffer, *file->spool_error);
  if (!all_written) {
    abandon();
    return false;
  }
  return rename_into_place();
}

// A signal that comes while the temporaries are renamed ends the process
// once the whole set is in place, so that an interrupted run leaves one
// run's files, never some of each. The failure is shown once the signals
// are let through again.
bool output_set::rename_into_place() {
  std::string failed_path, reason;
  {
    interrupt_signals_held held;
    std::vector<std::string> replaced;
    for (const std::unique_ptr<pending_file>& file : files_) {
      if (std::rename(file->temporary.c_str(), file->path.c_str()) != 0) {
        failed_path = file->path;
        reason = std::strerror(errno);
        if (!replaced.empty()) reason += "\nalready replaced by this run: " + joined(replaced);
        break;
      }
      release_temporary_file(file->temporary);
      file->temporary.clear();
      replaced.push_back(file->path);
    }
    sync_folders_of(replaced);
    abandon();
  }
  return failed_path.empty() || report_failure(failed_path, reason);
}

void output_set::abandon() {
  for (const std::unique_ptr<pending_file>& file : files_)
    if (!file->temporary.empty()) remove_temporary(file->temporary);
  files_.clear();
}

bool write_output_file(const std::string& path, const std::function<void(std::ostream&)>& write) {
  output_set outputs;
  std::ostream* out = outputs.open(path);
  if (out == nullptr) return false;
  write(*out);
  return outputs.commit();
}

bool can_write_output_file(const std::string& path) {
  if (!may_replace(path)) return false;
  std::string probe;
  int descriptor = create_temporary_beside(path, probe);
  if (descriptor < 0) return report_failure(path, std::strerror(errno));
  close(descriptor);
  remove_temporary(probe);
  return true;
}
