#include "driver/ranks/worker_rank.h"

#include "driver/command_line.h"
#include "driver/large_stack_thread.h"
#include "driver/memory_limit.h"
#include "driver/ranks/rank_messages.h"
#include "driver/run_sequence.h"
#include "driver/thread_workers.h"

#include <mpi.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Memory given back when an allocation fails, so that the failure can
// still be sent.
char* memory_reserve = nullptr;

// The bound NETFOLD_MEMORY sets, as rank 0 reads it; rank 0 has reported
// a value that is no size already.
void limit_memory_as_rank_zero_does() {
  memory_bound bound{};
  memory_bound_from_environment(bound);
  limit_memory_to(bound);
}

std::string out_of_memory_text() {
  return "out of memory after " + mebibytes_text(peak_resident_memory()) + " of the " + memory_bound_text("it");
}

// Whether the address space the memory bound leaves lacks room for the
// stack of an exploring thread: the reason no thread could start, once the
// netlist has been read.
bool no_room_for_a_thread_stack() {
  const std::size_t size = exploring_thread_stack_size();
  void* stack = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (stack == MAP_FAILED) return true;
  munmap(stack, size);
  return false;
}

// Why a rank stopped when a thread of its own called exit(): what that
// thread wrote went where the rank's standard error goes, nowhere.
const char ended_by_exit[] =
    "it ended on an error met while reading the netlist or expanding states (the other ranks write no message; "
    "netfold on the same netlist writes it if it meets the error)";

// The automata of the threads, read again from the netlist's text on a
// thread with a large stack, as rank 0 reads them: a deep netlist recurses
// deeply. Shared with that thread, and left to it when it never ends.
struct netlist_reading {
  std::string text;
  run_request request;
  std::unique_ptr<thread_workers> threads;
  bool out_of_memory = false;
  std::atomic<bool> done{false};

  // The bound is set here, once the thread's stack is mapped: the cap
  // counts what is mapped then, and the stack's pages cost nothing until
  // touched.
  static void* read(void* data) {
    auto& reading = *static_cast<netlist_reading*>(data);
    limit_memory_as_rank_zero_does();
    try {
      reading.threads = start_thread_workers(reading.text, reading.request, threads_of(reading.request));
      // Threads that found no room for their stacks ran out of memory too;
      // asked before this thread's own stack goes back.
      if (reading.threads == nullptr) reading.out_of_memory = no_room_for_a_thread_stack();
    } catch (const std::bad_alloc&) {
      reading.out_of_memory = true;
    }
    reading.done = true;
    return nullptr;
  }
};

// The run of one rank: its threads, the results on their way to rank 0 and
// what stopped it, if anything.
class worker_rank {
 public:
  explicit worker_rank(const std::function<bool()>& exiting) : process_exiting(exiting) {}
  // A thread waiting in exit() for MPI to end is never joined, and the
  // others may still use what they share with it.
  ~worker_rank() {
    if (process_exiting()) static_cast<void>(threads.release());
  }
  // Reads the run from the broadcast bytes and tells rank 0 that this rank
  // is ready, or why it is not.
  void start(const std::string& bytes);
  // Serves batches until rank 0 says stop; false on an error of MPI.
  bool serve();
  // serve, a failed allocation reported to rank 0 as this rank's failure.
  bool serve_reporting_memory();
  // Whether this rank has told rank 0 it failed.
  bool has_failed() const { return failed; }

 private:
  bool take_message(const MPI_Status& status, bool& stopping);
  void send_next_result();
  void send_in_parts(std::string result);
  void send(std::string bytes, int tag);
  bool complete_sends(bool wait);
  void fail(const std::string& why);
  bool read_netlist_again();
  void send_heartbeat_when_due();
  void say_still_there();
  void stop_threads();

  const std::function<bool()> process_exiting;
  rank_identity identity;
  std::string text;
  run_request request;
  std::unique_ptr<thread_workers> threads;
  std::size_t batches_expanding = 0;
  bool failed = false;
  std::chrono::steady_clock::time_point last_sent = std::chrono::steady_clock::now();
  struct outgoing {
    std::string bytes;
    MPI_Request request;
  };
  std::deque<outgoing> sends;
};

void worker_rank::start(const std::string& bytes) {
  identity.pid = static_cast<long>(getpid());
  identity.host = host_name();
  // Never equal to rank 0's own unknown name, "": no process of another
  // machine is looked for on rank 0's.
  if (identity.host.empty()) identity.host = "unknown";
  std::vector<std::string> arguments;
  std::vector<const char*> argv;
  if (read_run_start(bytes, arguments, text))
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  // Rank 0 accepted this command line, so reading it again says nothing.
  if (argv.empty() || read_command_line(static_cast<int>(argv.size()), argv.data(), request) >= 0) {
    fail("it could not read the run that rank 0 sent");
    return;
  }
  if (!read_netlist_again()) return;
  if (threads == nullptr) {
    fail("it could not read the netlist again or start a thread");
    return;
  }
  identity.threads = threads->count();
  send(rank_identity_bytes(identity), ready_tag);
}

// While the netlist is read, on a thread of its own when one can be
// started, this thread says now and then that the rank is there: rank 0
// gives up on a rank silent for much longer. False once the rank has failed.
bool worker_rank::read_netlist_again() {
  auto* reading = new netlist_reading{std::move(text), request, nullptr};
  pthread_t reader;
  if (!start_large_stack_thread(netlist_reading::read, reading, reader)) {
    netlist_reading::read(reading);
  } else {
    growing_pause pause;
    while (!reading->done) {
      if (process_exiting()) {
        fail(ended_by_exit);
        return false;
      }
      if (!complete_sends(false)) {
        failed = true;
        return false;
      }
      say_still_there();
      pause.pause();
    }
    pthread_join(reader, nullptr);
  }
  threads = std::move(reading->threads);
  const bool out_of_memory = reading->out_of_memory;
  delete reading;
  if (out_of_memory) fail(out_of_memory_text() + " while reading the netlist again");
  return !out_of_memory;
}

void worker_rank::fail(const std::string& why) {
  delete[] memory_reserve;
  memory_reserve = nullptr;
  failed = true;
  // Said before the threads are waited for, which may be in the middle of
  // a long state: rank 0 hears the reason rather than a silence.
  send(rank_failure_bytes(identity, why), failure_tag);
  stop_threads();
}

void worker_rank::stop_threads() {
  if (threads != nullptr) threads->stop_unless(process_exiting);
}

void worker_rank::send(std::string bytes, int tag) {
  last_sent = std::chrono::steady_clock::now();
  sends.push_back({std::move(bytes), MPI_REQUEST_NULL});
  outgoing& message = sends.back();
  MPI_Isend(message.bytes.data(), static_cast<int>(message.bytes.size()), MPI_BYTE, 0, tag, MPI_COMM_WORLD,
            &message.request);
}

// Forgets the sends that are done, in order; with `wait`, waits for all.
bool worker_rank::complete_sends(bool wait) {
  while (!sends.empty()) {
    int done = 0;
    if (wait) {
      if (wait_asleep(sends.front().request) != MPI_SUCCESS) return false;
      done = 1;
    } else if (MPI_Test(&sends.front().request, &done, MPI_STATUS_IGNORE) != MPI_SUCCESS) {
      return false;
    }
    if (!done) return true;
    sends.pop_front();
  }
  return true;
}

void worker_rank::send_in_parts(std::string result) {
  const std::size_t part = largest_message_bytes();
  std::size_t start = 0;
  for (; result.size() - start > part; start += part) send(result.substr(start, part), result_part_tag);
  send(start == 0 ? std::move(result) : result.substr(start), result_tag);
}

void worker_rank::send_next_result() {
  --batches_expanding;
  try {
    send_in_parts(threads->receive());
  } catch (const std::bad_alloc&) {
    fail(out_of_memory_text() + " while expanding states");
  } catch (const std::exception& failure) {
    fail(failure.what());
  }
}

bool worker_rank::take_message(const MPI_Status& status, bool& stopping) {
  std::string bytes;
  if (receive_bytes(status, bytes) != MPI_SUCCESS) return false;
  stopping = status.MPI_TAG == stop_tag;
  if (status.MPI_TAG != batch_tag || failed) return true;
  // A message that is no batch message goes on as a batch that is none,
  // which the result says.
  std::string request;
  std::size_t thread = batch_transport::any_worker;
  if (!read_batch_message(bytes, request, thread)) thread = batch_transport::any_worker;
  threads->send(std::move(request), thread);
  ++batches_expanding;
  return true;
}

bool worker_rank::serve() {
  growing_pause pause;
  for (;;) {
    if (!failed && process_exiting()) fail(ended_by_exit);
    if (!complete_sends(false)) return false;
    MPI_Status status;
    int arrived = 0;
    if (MPI_Iprobe(0, MPI_ANY_TAG, MPI_COMM_WORLD, &arrived, &status) != MPI_SUCCESS) return false;
    if (arrived) {
      bool stopping = false;
      if (!take_message(status, stopping)) return false;
      if (stopping) break;
      pause.reset();
      continue;
    }
    if (!failed && batches_expanding > 0 && threads->result_waiting()) {
      send_next_result();
      pause.reset();
      continue;
    }
    send_heartbeat_when_due();
    pause.pause();
  }
  // The results still on their way are what rank 0 drains before it reads
  // `stopped`: nothing is left unsent when the rank ends. `stopped` goes
  // before the threads are waited for, which may be in the middle of a
  // long state: rank 0 gives up on a rank that does not answer.
  if (!complete_sends(true)) return false;
  const bool stopped = send_bytes(std::string(), 0, stopped_tag) == MPI_SUCCESS;
  stop_threads();
  return stopped;
}

// While its threads expand states, the rank says now and then that it is
// there: rank 0 gives up on a rank silent for much longer. This thread
// only waits on the threads, so a state that takes long to expand does not
// keep it silent.
void worker_rank::send_heartbeat_when_due() {
  if (failed || batches_expanding == 0) return;
  say_still_there();
}

void worker_rank::say_still_there() {
  if (std::chrono::steady_clock::now() - last_sent < heartbeat_interval) return;
  send(std::string(), heartbeat_tag);
}

// Memory that runs out on this thread (a message received, a result sent)
// is reported as the threads' is; the rank then serves on until rank 0
// stops it.
bool worker_rank::serve_reporting_memory() {
  try {
    return serve();
  } catch (const std::bad_alloc&) {
    fail(out_of_memory_text() + " while serving rank 0");
  }
  try {
    return serve();
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

int serve_rank_zero(const std::function<bool()>& process_exiting) {
  memory_reserve = new char[1 << 20];
  std::string bytes;
  try {
    if (broadcast_from_rank_zero(bytes) != MPI_SUCCESS) return 1;
  } catch (const std::bad_alloc&) {
    return 1;  // rank 0 finds this rank silent
  }
  if (bytes.empty()) return 0;
  worker_rank rank(process_exiting);
  rank.start(bytes);
  const bool served = rank.serve_reporting_memory();
  return served && !rank.has_failed() ? 0 : 1;
}
