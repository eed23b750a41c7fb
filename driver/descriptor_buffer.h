#ifndef NETFOLD_DRIVER_DESCRIPTOR_BUFFER_H
#define NETFOLD_DRIVER_DESCRIPTOR_BUFFER_H

#include <memory>
#include <streambuf>
#include <vector>

/// A stream buffer that writes to an open file descriptor and keeps the
/// errno of the first write or close that failed, so that a message can give
/// the system's reason (a full disk, a quota, a file-size limit) however long
/// after the failure the writer stops. Once a write has failed, nothing more
/// is written and every output operation on the stream fails at once.
class descriptor_buffer : public std::streambuf {
 public:
  /// Takes ownership of `descriptor`. The errno of the first failure also
  /// goes to `first_error_of_group` when given and still 0, so that the
  /// buffers of one output are watched through one number.
  explicit descriptor_buffer(int descriptor, std::shared_ptr<int> first_error_of_group = nullptr);
  ~descriptor_buffer() override;
  descriptor_buffer(const descriptor_buffer&) = delete;
  descriptor_buffer& operator=(const descriptor_buffer&) = delete;

  /// Writes what is still buffered and closes the descriptor; false when
  /// that or any earlier write failed.
  bool close();

  /// Writes what is still buffered and asks the system to put the file's
  /// data on the disk (fsync); false when that or any earlier write failed.
  /// A file that cannot be synced at all counts as written.
  bool write_to_disk();

  /// Appends what is left to read of the regular file open on `source`,
  /// copied by the system from file to file rather than through this
  /// process. False, nothing appended, when the system cannot copy between
  /// these two files: the caller then copies through the stream. A failure
  /// on the way is kept as a write's is.
  bool append_file_contents(int source);

  /// The errno of the first failure, 0 while there is none.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type character) override;
  int sync() override;

 private:
  bool write_buffered_text();
  void record(int error);

  int descriptor_;
  int error_ = 0;
  std::shared_ptr<int> first_error_of_group_;
  std::vector<char> buffer_;
};

#endif
