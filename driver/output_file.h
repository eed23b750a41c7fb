#ifndef NETFOLD_DRIVER_OUTPUT_FILE_H
#define NETFOLD_DRIVER_OUTPUT_FILE_H

#include "fsm/automaton_writer.h"

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

/// Output files that replace their final names together or not at all. Each
/// file opened is written to a temporary file beside its final name; commit
/// moves the temporaries into place only once every one of them has been
/// written and closed without error, so that a full disk or an interrupted
/// run never leaves files of two runs side by side, nor a truncated file that
/// looks complete. Each file's data are on the disk before the renames,
/// and the renames once done, so that after a crash the final names hold
/// the previous set or the new one. A run ended by SIGINT, SIGTERM or SIGHUP leaves no
/// temporary behind. A set dropped without commit removes its temporaries.
class output_set {
 public:
  output_set();
  ~output_set();
  output_set(const output_set&) = delete;
  output_set& operator=(const output_set&) = delete;

  /// A stream on a new temporary file that is to replace `path`, valid until
  /// commit or abandon. Null, once the reason has been shown naming `path`,
  /// when `path` must not be replaced (a read-only file, a folder) or no
  /// temporary can be created beside it.
  std::ostream* open(const std::string& path);

  /// Checks every stream and closes its file, then renames each temporary
  /// over its final name. On failure shows, for each file concerned, its
  /// name and the system's reason, removes every temporary not yet in place
  /// and returns false. Only a rename refused midway (which the earlier
  /// checks make unlikely) leaves part of the set replaced; the message then
  /// names the files already replaced.
  bool commit();

  /// "cannot write file <path>: <the system's reason>" for the first file
  /// whose output, or a spool's, has failed so far; "" while none has.
  /// Output waiting in a buffer has not been tried yet.
  std::string first_failure() const;

  /// Removes every temporary; the final names stay as they were.
  void abandon();

  /// A spool on a new temporary file beside `path`, which open has given a
  /// stream: a failure to write or read the spool is that file's failure,
  /// reported by commit with the system's reason. Null, once reported as
  /// open would, when no temporary can be created.
  std::unique_ptr<spool> open_spool(const std::string& path);

 private:
  struct pending_file;
  bool rename_into_place();

  std::vector<std::unique_ptr<pending_file>> files_;
};

/// An output that failed while the run went on; what() is
/// output_set::first_failure's text.
class output_failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Writes one output file through `write`, as a set of one file.
bool write_output_file(const std::string& path, const std::function<void(std::ostream&)>& write);

/// Whether output_set::open could start on `path`: nothing there that must
/// not be replaced, and a temporary can be created beside it. Leaves no file
/// behind; on failure shows the message open would show.
bool can_write_output_file(const std::string& path);

#endif
