/*
 * Turns what the ranks tell each other into strings of bytes and moves those strings through MPI
 * without spinning. Numbers are packed as eight raw bytes and texts as a length followed by their
 * characters; each reader takes the fields in the order its writer appended them and returns false
 * when they do not fit. Transfers start nonblocking and are then tested between growing sleeps, so
 * one loop serves probes, sends, receives and broadcasts and can give up when the caller's check
 * says no. A receiver calls wait_for_message first and hands the status it filled to
 * receive_bytes.
 */
#include "driver/ranks/rank_messages.h"

#include "driver/batch_transport.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The bytes go out in the machine's own order, so sender and receiver must share it.
void append_length(std::uint64_t length, std::string& bytes) {
  bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
}

// Needs position to be at most bytes.size(), or the unsigned subtraction wraps; on failure
// position and length stay as they were.
bool read_length(const std::string& bytes, std::size_t& position, std::uint64_t& length) {
  if (bytes.size() - position < sizeof length) return false;
  std::memcpy(&length, bytes.data() + position, sizeof length);
  position += sizeof length;
  return true;
}

void append_text(const std::string& text, std::string& bytes) {
  append_length(text.size(), bytes);
  bytes += text;
}

// The length is compared with what is left, not added to position, so a huge one cannot overflow
// the test. "abc" takes 8 + 3 = 11 bytes. When the characters are short, position has already
// moved past the length.
bool read_text(const std::string& bytes, std::size_t& position, std::string& text) {
  std::uint64_t length = 0;
  if (!read_length(bytes, position, length) || bytes.size() - position < length) return false;
  text.assign(bytes, position, length);
  position += length;
  return true;
}

}  // namespace

std::size_t largest_message_bytes() {
  constexpr std::size_t gibibyte = std::size_t(1) << 30;
  const char* text = std::getenv("NETFOLD_RANK_MESSAGE_BYTES");
  if (text == nullptr) return gibibyte;
  // Text that is no number reads as 0 and gives the full gibibyte, so the result is never 0 and
  // always fits the int in which MPI counts.
  const unsigned long long bytes = std::strtoull(text, nullptr, 10);
  return bytes == 0 ? gibibyte : std::min<std::size_t>(bytes, gibibyte);
}

std::chrono::seconds rank_silence_bound() {
  const std::chrono::seconds shortest = 3 * heartbeat_interval;
  const char* text = std::getenv("NETFOLD_RANK_SILENCE_SECONDS");
  const long seconds = text == nullptr ? 60 : std::strtol(text, nullptr, 10);
  // A setting of 2, or one that is no number, still gives three seconds; 10 gives ten.
  return std::max(shortest, std::chrono::seconds(seconds));
}

std::string host_name() {
  char name[256] = {};
  // The last byte is kept out of the call and stays zero, so a name cut short still ends.
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

std::string batch_message_bytes(const std::string& request, std::size_t thread) {
  std::string bytes;
  // Thread 0 travels as 1 and thread 4 as 5, which leaves 0 free for any_worker.
  append_length(thread == batch_transport::any_worker ? 0 : static_cast<std::uint64_t>(thread) + 1, bytes);
  return bytes + request;
}

bool read_batch_message(const std::string& bytes, std::string& request, std::size_t& thread) {
  std::size_t position = 0;
  std::uint64_t number = 0;
  if (!read_length(bytes, position, number)) return false;
  thread = number == 0 ? batch_transport::any_worker : static_cast<std::size_t>(number - 1);
  // The batch has no length of its own: it is whatever follows the number, possibly nothing.
  request.assign(bytes, position, std::string::npos);
  return true;
}

std::string rank_identity_bytes(const rank_identity& identity) {
  std::string bytes;
  append_length(identity.threads, bytes);
  append_length(static_cast<std::uint64_t>(identity.pid), bytes);
  append_text(identity.host, bytes);
  return bytes;
}

bool read_rank_identity(const std::string& bytes, rank_identity& identity) {
  std::size_t position = 0;
  std::uint64_t threads = 0, pid = 0;
  if (!read_length(bytes, position, threads) || !read_length(bytes, position, pid) ||
      !read_text(bytes, position, identity.host))
    return false;
  identity.threads = threads;
  identity.pid = static_cast<long>(pid);
  // Bytes left over make the message invalid, though identity has been filled by then; callers
  // must go by the result.
  return position == bytes.size();
}

std::string rank_failure_bytes(const rank_identity& identity, const std::string& why) {
  std::string bytes = rank_identity_bytes(identity);
  append_text(why, bytes);
  return bytes;
}

// The identity is read field by field here because read_rank_identity refuses bytes after the
// host, where the reason stands.
bool read_rank_failure(const std::string& bytes, rank_identity& identity, std::string& why) {
  std::size_t position = 0;
  std::uint64_t threads = 0, pid = 0;
  if (!read_length(bytes, position, threads) || !read_length(bytes, position, pid) ||
      !read_text(bytes, position, identity.host) || !read_text(bytes, position, why))
    return false;
  identity.threads = threads;
  identity.pid = static_cast<long>(pid);
  return position == bytes.size();
}

std::string run_start_bytes(const std::vector<std::string>& arguments, const std::string& text) {
  std::string bytes;
  append_length(arguments.size(), bytes);
  for (const std::string& argument : arguments) append_text(argument, bytes);
  append_text(text, bytes);
  return bytes;
}

bool read_run_start(const std::string& bytes, std::vector<std::string>& arguments, std::string& text) {
  std::size_t position = 0;
  std::uint64_t count = 0;
  // Each argument takes at least eight bytes, so a count above the message's size cannot be true;
  // it is refused before it sizes the vector. The empty message that stands for no run fails
  // already at read_length.
  if (!read_length(bytes, position, count) || count > bytes.size()) return false;
  arguments.assign(count, std::string());
  for (std::string& argument : arguments)
    if (!read_text(bytes, position, argument)) return false;
  return read_text(bytes, position, text) && position == bytes.size();
}

void growing_pause::pause() {
  constexpr unsigned longest = 1000;
  // The sleeps run 20, 40, 80, 160, 320, 640 and then 1000 microseconds, where they stay until
  // reset.
  microseconds = microseconds == 0 ? 20 : std::min(2 * microseconds, longest);
  timespec delay{0, static_cast<long>(microseconds) * 1000};
  nanosleep(&delay, nullptr);
}

namespace {

// Tests with `test` until it says done, sleeping in between; asks
// `still_there` now and then, and gives up when it says no.
int test_asleep(const std::function<int(int& done)>& test, const std::function<bool()>& still_there) {
  using clock = std::chrono::steady_clock;
  constexpr auto between_checks = std::chrono::milliseconds(100);
  growing_pause pause;
  clock::time_point last_check = clock::now();
  for (;;) {
    int done = 0;
    const int error = test(done);
    if (error != MPI_SUCCESS || done) return error;
    // An empty still_there means waiting without limit. The operation is tested before the
    // question is asked, so one already complete is not given up.
    if (still_there && clock::now() - last_check >= between_checks) {
      if (!still_there()) return MPI_ERR_PENDING;
      last_check = clock::now();
    }
    pause.pause();
  }
}

}  // namespace

int wait_asleep(MPI_Request& request, const std::function<bool()>& still_there) {
  const int error =
      test_asleep([&](int& done) { return MPI_Test(&request, &done, MPI_STATUS_IGNORE); }, still_there);
  if (error == MPI_ERR_PENDING) {
    // The request is freed without waiting for its completion, since the other side may never
    // answer.
    MPI_Cancel(&request);
    MPI_Request_free(&request);
  }
  return error;
}

namespace {

// Completes a broadcast request as wait_asleep does, but never cancels it:
// a collective operation cannot be cancelled.
int wait_for_broadcast(MPI_Request& request, const std::function<bool()>& still_there) {
  return test_asleep([&](int& done) { return MPI_Test(&request, &done, MPI_STATUS_IGNORE); }, still_there);
}

// Collective: all ranks must make these calls in the same order and with matching counts.
int broadcast_asleep(void* data, int count, MPI_Datatype type, const std::function<bool()>& still_there) {
  MPI_Request request;
  const int error = MPI_Ibcast(data, count, type, 0, MPI_COMM_WORLD, &request);
  return error != MPI_SUCCESS ? error : wait_for_broadcast(request, still_there);
}

}  // namespace

// The length and the part size of rank 0 go first: every rank then cuts
// the bytes as rank 0 does, whatever NETFOLD_RANK_MESSAGE_BYTES it sees.
int broadcast_from_rank_zero(std::string& bytes, const std::function<bool()>& still_there) {
  // On the other ranks these are placeholders that the broadcast overwrites.
  std::uint64_t sizes[2] = {bytes.size(), largest_message_bytes()};
  int error = broadcast_asleep(sizes, 2, MPI_UINT64_T, still_there);
  if (error != MPI_SUCCESS) return error;
  const std::uint64_t length = sizes[0];
  const std::uint64_t part = sizes[1];
  // A part of 0 would keep the loop below from advancing, and one above INT_MAX would not fit the
  // count.
  if (part == 0 || part > INT_MAX) return MPI_ERR_COUNT;
  bytes.resize(length);
  // With length 2500 and part 1000 the pieces are 1000, 1000 and 500 bytes; a length of 0 sends
  // none.
  for (std::uint64_t start = 0; start < length && error == MPI_SUCCESS; start += part)
    error = broadcast_asleep(&bytes[start], static_cast<int>(std::min(part, length - start)), MPI_BYTE, still_there);
  return error;
}

int wait_for_message(int source, MPI_Status& status, const std::function<bool()>& still_there) {
  // The probe leaves the message queued; it is taken by the receive that names the same source and
  // tag.
  return test_asleep([&](int& arrived) { return MPI_Iprobe(source, MPI_ANY_TAG, MPI_COMM_WORLD, &arrived, &status); },
                     still_there);
}

// The bytes come through a request waited for asleep: a sender that dies
// while they come would otherwise leave the receive waiting for ever.
int receive_bytes(const MPI_Status& status, std::string& bytes, const std::function<bool()>& still_there) {
  int count = 0;
  int error = MPI_Get_count(&status, MPI_BYTE, &count);
  if (error != MPI_SUCCESS) return error;
  bytes.resize(static_cast<std::size_t>(count));
  MPI_Request request;
  error = MPI_Irecv(count > 0 ? &bytes[0] : nullptr, count, MPI_BYTE, status.MPI_SOURCE, status.MPI_TAG,
                    MPI_COMM_WORLD, &request);
  if (error != MPI_SUCCESS) return error;
  return wait_asleep(request, still_there);
}

int send_bytes(const std::string& bytes, int destination, int tag, const std::function<bool()>& still_there) {
  // Longer strings are refused rather than cut; splitting them is left to the caller.
  if (bytes.size() > INT_MAX) return MPI_ERR_COUNT;
  MPI_Request request;
  const int error = MPI_Isend(bytes.data(), static_cast<int>(bytes.size()), MPI_BYTE, destination, tag,
                              MPI_COMM_WORLD, &request);
  if (error != MPI_SUCCESS) return error;
  return wait_asleep(request, still_there);
}

std::string mpi_error_text(int error) {
  char text[MPI_MAX_ERROR_STRING];
  int length = 0;
  if (MPI_Error_string(error, text, &length) != MPI_SUCCESS) return "error " + std::to_string(error);
  return std::string(text, static_cast<std::size_t>(length));
}
