#include "driver/descriptor_buffer.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <utility>

descriptor_buffer::descriptor_buffer(int descriptor, std::shared_ptr<int> first_error_of_group)
    : descriptor_(descriptor), first_error_of_group_(std::move(first_error_of_group)), buffer_(std::size_t(1) << 16) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

descriptor_buffer::~descriptor_buffer() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool descriptor_buffer::close() {
  if (descriptor_ < 0) return error_ == 0;
  write_buffered_text();
  if (::close(descriptor_) != 0) record(errno);
  descriptor_ = -1;
  return error_ == 0;
}

bool descriptor_buffer::write_to_disk() {
  if (descriptor_ < 0 || !write_buffered_text()) return false;
  while (::fsync(descriptor_) != 0) {
    if (errno == EINTR) continue;
    // A file that cannot be synced at all (some special and network file
    // systems) has still been written.
    if (errno == EINVAL || errno == ENOTSUP) return true;
    record(errno);
    return false;
  }
  return true;
}

bool descriptor_buffer::append_file_contents(int source) {
  if (!write_buffered_text()) return error_ != 0;
  constexpr std::size_t most_at_once = std::size_t(1) << 30;
  bool appended = false;
  for (;;) {
    const ssize_t copied = ::copy_file_range(source, nullptr, descriptor_, nullptr, most_at_once, 0);
    if (copied > 0) {
      appended = true;
      continue;
    }
    if (copied == 0) return true;
    if (errno == EINTR) continue;
    // Files the system does not copy between (other file systems on older
    // kernels, special files, an output opened for appending).
    const bool not_copied_here =
        errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL || errno == EBADF;
    if (!appended && not_copied_here) return false;
    record(errno);
    return true;
  }
}

void descriptor_buffer::record(int error) {
  if (error_ == 0) error_ = error;
  if (first_error_of_group_ != nullptr && *first_error_of_group_ == 0) *first_error_of_group_ = error;
}

descriptor_buffer::int_type descriptor_buffer::overflow(int_type character) {
  if (!write_buffered_text()) return traits_type::eof();
  if (traits_type::eq_int_type(character, traits_type::eof())) return traits_type::not_eof(character);
  *pptr() = traits_type::to_char_type(character);
  pbump(1);
  return character;
}

int descriptor_buffer::sync() { return write_buffered_text() ? 0 : -1; }

// The buffer stays full after a failure, so that every later output goes
// through overflow and fails there without a system call.
bool descriptor_buffer::write_buffered_text() {
  if (error_ != 0 || descriptor_ < 0) return false;
  const char* next = pbase();
  while (next < pptr()) {
    ssize_t written = ::write(descriptor_, next, pptr() - next);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      record(errno);
      return false;
    }
    next += written;
  }
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return true;
}
