#include "driver/buffered_error_stream.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <cstdlib>
#include <iostream>
#include <streambuf>

namespace {

class buffered_descriptor : public std::streambuf {
 public:
  explicit buffered_descriptor(int descriptor) : descriptor_(descriptor) {
    setp(buffer_, buffer_ + sizeof buffer_);
  }

  /// Writes out what is buffered with system calls only, leaving the
  /// buffer as it is: for a signal handler, the process ending after it.
  void write_out_as_it_ends() const {
    const char* next = pbase();
    while (next < pptr()) {
      ssize_t written = ::write(descriptor_, next, pptr() - next);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return;
      next += written;
    }
  }

  /// Writes out everything buffered.
  void write_out() {
    const char* next = pbase();
    while (next < pptr()) {
      ssize_t written = ::write(descriptor_, next, pptr() - next);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) break;  // nowhere to write to: drop, as an unbuffered stream would
      next += written;
    }
    setp(buffer_, buffer_ + sizeof buffer_);
    last_write_ms_ = coarse_now_ms();
  }

 protected:
  int_type overflow(int_type character) override {
    write_out();
    if (traits_type::eq_int_type(character, traits_type::eof())) return traits_type::not_eof(character);
    *pptr() = traits_type::to_char_type(character);
    pbump(1);
    return character;
  }

  // The trace flushes after every line: the coarse clock, read without a
  // system call, is precise enough for a delay of a tenth of a second.
  int sync() override {
    if (coarse_now_ms() - last_write_ms_ > 100) write_out();
    return 0;
  }

 private:
  int descriptor_;
  char buffer_[64 * 1024];
  static long long coarse_now_ms() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  }

  long long last_write_ms_ = coarse_now_ms();
};

buffered_descriptor* error_buffer = nullptr;

void write_out_at_exit() {
  if (error_buffer != nullptr) error_buffer->write_out();
}

}  // namespace

void write_out_standard_error() {
  if (error_buffer != nullptr) error_buffer->write_out();
}

void write_out_standard_error_on_signal() {
  if (error_buffer != nullptr) error_buffer->write_out_as_it_ends();
}

void buffer_standard_error() {
  if (error_buffer != nullptr) return;
  error_buffer = new buffered_descriptor(STDERR_FILENO);
  std::cerr.flush();
  std::cerr.rdbuf(error_buffer);
  // The buffer decides when to write; flushing it after every insertion, and
  // standard output before every one (the tie), only cost calls: the trace
  // makes millions of insertions.
  std::cerr.unsetf(std::ios_base::unitbuf);
  std::cerr.tie(nullptr);
  std::atexit(write_out_at_exit);
}
