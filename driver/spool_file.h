#ifndef NETFOLD_DRIVER_SPOOL_FILE_H
#define NETFOLD_DRIVER_SPOOL_FILE_H

#include "driver/descriptor_buffer.h"
#include "fsm/automaton_writer.h"

#include <memory>
#include <ostream>
#include <string>

/// A spool on a temporary file, which an interrupted run removes like the
/// temporaries of the outputs and which is removed once copied. The errno of
/// its first failure goes to `first_error` (when that is still 0) as soon as
/// it happens, so that the output it belongs to is reported with the
/// system's reason.
class spool_file : public spool {
 public:
  /// Takes over `descriptor`, open on the temporary file `path`.
  spool_file(std::string path, int descriptor, std::shared_ptr<int> first_error);
  ~spool_file() override;

  std::ostream& stream() override { return out; }
  /// Appends the spool's text to `os` and removes the file; `os` fails
  /// when the spool could not be written or read back.
  void copy_to(std::ostream& os) override;

 private:
  void record(int error);
  void remove();

  std::string path;
  descriptor_buffer buffer;
  std::ostream out;
  std::shared_ptr<int> first_error;
};

#endif
