#include "driver/ranks/rank_workers.h"

#include "automaton/state_batch.h"
#include "driver/batch_transport.h"
#include "driver/interrupt_cleanup.h"
#include "driver/ranks/rank_messages.h"
#include "driver/run_sequence.h"
#include "driver/thread_workers.h"
#include "util/formspp.h"

#include <mpi.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

enum class rank_state { not_started, serving, stopped, lost };

struct other_rank {
  rank_state state = rank_state::not_started;
  rank_identity identity;
  // When rank 0 last heard from it, or gave it work: the start of a
  // silence that ends the run once it lasts too long.
  std::chrono::steady_clock::time_point last_heard = std::chrono::steady_clock::now();
};

// What rank 0 knows of the others, from the broadcast of the run to the
// end of the process; entry 0 stands for rank 0 itself. Never destroyed:
// the ranks are released while the process runs its exit handlers.
struct rank_group {
  bool run_broadcast = false;
  std::vector<other_rank> ranks;
  std::string host;
};

rank_group& group() {
  static rank_group* known = new rank_group;
  return *known;
}

int world_size() {
  int size = 1;
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  return size;
}

std::string rank_named(int rank) {
  const rank_identity& identity = group().ranks[static_cast<std::size_t>(rank)].identity;
  std::string name = "rank " + std::to_string(rank);
  if (identity.pid != 0) name += " (pid " + std::to_string(identity.pid) + " on " + identity.host + ")";
  return name;
}

// A process of this machine that no longer exists; one of another machine
// is known gone only through MPI.
bool rank_process_exists(int rank) {
  const rank_identity& identity = group().ranks[static_cast<std::size_t>(rank)].identity;
  if (identity.pid == 0 || identity.host != group().host) return true;
  return kill(static_cast<pid_t>(identity.pid), 0) == 0 || errno != ESRCH;
}

// A rank that stopped by itself: its identity is known now if it was not.
[[noreturn]] void report_rank_failure(int rank, const std::string& bytes) {
  rank_identity identity;
  std::string why;
  if (!read_rank_failure(bytes, identity, why)) why = "it stopped, saying something that could not be read";
  rank_identity& known = group().ranks[static_cast<std::size_t>(rank)].identity;
  if (known.pid == 0) known = identity;
  throw worker_failure(rank_named(rank) + ": " + why);
}

[[noreturn]] void lose_rank(int rank, const std::string& why) {
  set_last_words_on_interrupt(nullptr);  // the run says it now
  group().ranks[static_cast<std::size_t>(rank)].state = rank_state::lost;
  throw worker_failure(rank_named(rank) + ": " + why);
}

// Asked now and then while rank 0 waits on `rank`: whether to wait on. Not
// once the rank's process is gone, nor, with a bound, once nothing has come
// from it since `since` for longer than rank_silence_bound: a process that
// hangs, or whose death MPI does not see (one of another machine).
struct rank_watch {
  int rank;
  bool bounded;
  std::chrono::steady_clock::time_point since;
  bool gone = false;

  bool still_there() {
    gone = !rank_process_exists(rank);
    return !gone && !(bounded && std::chrono::steady_clock::now() - since > rank_silence_bound());
  }

  // Loses the rank after the wait ended with `error`, if it did not succeed.
  void lose_on(int error, const std::string& what) const {
    if (error == MPI_SUCCESS) return;
    if (error == MPI_ERR_PENDING && gone) lose_rank(rank, "its process no longer exists");
    if (error == MPI_ERR_PENDING)
      lose_rank(rank, "it sent nothing for " + std::to_string(rank_silence_bound().count()) +
                          " seconds, not even that it was still working; its process may hang");
    lose_rank(rank, what + mpi_error_text(error));
  }
};

// The next message of `rank` but its heartbeats, its tag in `tag`; a rank
// gone or an error of MPI loses the rank, and with `silence_bounded` a rank
// silent for too long (see rank_watch).
std::string next_message_of(int rank, int& tag, bool silence_bounded = false) {
  other_rank& known = group().ranks[static_cast<std::size_t>(rank)];
  std::string bytes;
  do {
    rank_watch watch{rank, silence_bounded, known.last_heard};
    const auto still_there = [&watch] { return watch.still_there(); };
    MPI_Status status;
    int error = wait_for_message(rank, status, still_there);
    if (error == MPI_SUCCESS) error = receive_bytes(status, bytes, still_there);
    watch.lose_on(error, "MPI reported: ");
    known.last_heard = std::chrono::steady_clock::now();
    tag = status.MPI_TAG;
  } while (tag == heartbeat_tag);
  return bytes;
}

// Sends `bytes` to `rank`, which takes them at once while it serves: a
// send that waits longer than the silence bound loses the rank.
void send_to_rank(const std::string& bytes, int rank, int tag, const std::string& what) {
  rank_watch watch{rank, true, std::chrono::steady_clock::now()};
  const int error = send_bytes(bytes, rank, tag, [&watch] { return watch.still_there(); });
  watch.lose_on(error, what);
}

// The rank's answer to the run: its identity, or why it has none. While it
// reads the netlist a rank says now and then that it is there: one silent
// for too long is given up as while it expands states.
void wait_until_ready(int rank) {
  int tag = 0;
  std::string bytes = next_message_of(rank, tag, true);
  other_rank& known = group().ranks[static_cast<std::size_t>(rank)];
  if (tag == failure_tag) report_rank_failure(rank, bytes);
  if (tag != ready_tag || !read_rank_identity(bytes, known.identity) || known.identity.threads == 0)
    throw worker_failure(rank_named(rank) + ": it answered the run with a message that is not its readiness");
}

// Stops a serving rank and drops what it still sends until it has stopped,
// which it says before it waits for its threads. A rank lost meanwhile is
// reported here: the run may have ended well, and its exit code will not.
void stop_rank(int rank) {
  other_rank& known = group().ranks[static_cast<std::size_t>(rank)];
  if (known.state != rank_state::serving) return;
  try {
    send_to_rank(std::string(), rank, stop_tag, "it could not be stopped: ");
    known.last_heard = std::chrono::steady_clock::now();
    int tag = 0;
    while (tag != stopped_tag) next_message_of(rank, tag, true);
    known.state = rank_state::stopped;
  } catch (const worker_failure& failure) {
    fl_show_Smessages(std::string("netfold: ") + failure.what());
  }
}

void stop_serving_ranks() {
  for (std::size_t rank = 1; rank < group().ranks.size(); ++rank) stop_rank(static_cast<int>(rank));
}

// The bytes of the batches and of their results, and the processor time of
// the thread that numbers the states (reading the results, writing the
// outputs) since the workers started: the benchmarks read them from the
// file NETFOLD_RANK_TRAFFIC names.
struct batch_traffic {
  std::size_t batches = 0;
  std::size_t states = 0;
  std::size_t request_bytes = 0;
  std::size_t states_answered = 0;
  std::size_t result_bytes = 0;
  std::deque<std::size_t> states_in_flight;
  long numbering_start_microseconds = thread_microseconds();

  // The processor time of the calling thread.
  static long thread_microseconds() {
    rusage usage = {};
    getrusage(RUSAGE_THREAD, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000L + usage.ru_utime.tv_usec +
           usage.ru_stime.tv_usec;
  }

  void count_request(const std::string& request) {
    ++batches;
    states_in_flight.push_back(batch_request_states(request));
    states += states_in_flight.back();
    request_bytes += request.size();
  }

  void count_result(const std::string& result) {
    states_answered += states_in_flight.front();
    states_in_flight.pop_front();
    result_bytes += result.size();
  }

  void write_out() const {
    const char* path = std::getenv("NETFOLD_RANK_TRAFFIC");
    if (path == nullptr || batches == 0) return;
    const long numbering_microseconds = thread_microseconds() - numbering_start_microseconds;
    std::ofstream(path) << "batches " << batches << "\nstates " << states << "\nrequest_bytes " << request_bytes
                        << "\nstates_answered " << states_answered << "\nresult_bytes " << result_bytes
                        << "\nnumbering_thread_microseconds "
                        << numbering_microseconds << "\n";
  }
};

// Threads of rank 0 and the other ranks as one transport. Each holds as
// many batches as keep its threads busy; a batch goes to the one that holds
// the fewest for its threads, the other ranks before this one, whose own
// thread also numbers the states.
class rank_workers : public batch_transport {
 public:
  rank_workers(std::unique_ptr<thread_workers> local_threads) : local(std::move(local_threads)) {
    for (std::size_t rank = 1; rank < group().ranks.size(); ++rank)
      destinations.push_back({static_cast<int>(rank), 3 * group().ranks[rank].identity.threads, 0});
    if (local != nullptr) destinations.push_back({0, local->batches_in_flight(), 0});
  }
  ~rank_workers() override { stop(); }

  std::size_t workers() const override {
    std::size_t total = local != nullptr ? local->workers() : 0;
    for (std::size_t rank = 1; rank < group().ranks.size(); ++rank) total += group().ranks[rank].identity.threads;
    return total;
  }

  std::size_t batches_in_flight() const override {
    std::size_t total = 0;
    for (const destination& place : destinations) total += place.capacity;
    return total;
  }

  using batch_transport::send;
  void send(std::string request, std::size_t home) override {
    traffic.count_request(request);
    const std::size_t chosen = destination_of(home);
    destination& place = destinations[chosen];
    if (place.rank == 0) {
      local->send(std::move(request), home);
    } else {
      send_to_rank(batch_message_bytes(request, home), place.rank, batch_tag, "a batch could not be sent to it: ");
      // An idle rank's silence so far is no sign of a hang.
      if (place.in_flight == 0) group().ranks[place.rank].last_heard = std::chrono::steady_clock::now();
    }
    ++place.in_flight;
    sent_to.push_back(chosen);
  }

  std::string receive() override {
    destination& place = destinations[sent_to.front()];
    sent_to.pop_front();
    --place.in_flight;
    if (place.rank == 0) return counted(local->receive());
    int tag = 0;
    std::string bytes = next_message_of(place.rank, tag, true);
    while (tag == result_part_tag) bytes += next_message_of(place.rank, tag, true);
    if (tag == result_tag) return counted(std::move(bytes));
    if (tag == failure_tag) report_rank_failure(place.rank, bytes);
    throw worker_failure(rank_named(place.rank) + ": it sent a message that is no result");
  }

  void stop() override {
    if (local != nullptr) local->stop();
    stop_serving_ranks();
    traffic.write_out();
  }

 private:
  struct destination {
    int rank;
    std::size_t capacity;
    std::size_t in_flight;
  };

  // The place whose threads include worker `home` when it has room for one
  // batch more, `home` then the number of that worker among its threads;
  // the least loaded otherwise, `home` then any of its threads.
  std::size_t destination_of(std::size_t& home) const {
    std::size_t first = 0;
    for (std::size_t i = 0; i < destinations.size() && home != any_worker; ++i) {
      const std::size_t threads = threads_of(destinations[i]);
      if (home >= first + threads) {
        first += threads;
        continue;
      }
      if (destinations[i].in_flight >= destinations[i].capacity) break;
      home -= first;
      return i;
    }
    home = any_worker;
    return least_loaded();
  }

  std::size_t threads_of(const destination& place) const {
    return place.rank == 0 ? local->workers() : group().ranks[place.rank].identity.threads;
  }

  std::size_t least_loaded() const {
    std::size_t best = 0;
    for (std::size_t i = 1; i < destinations.size(); ++i)
      if (destinations[i].in_flight * destinations[best].capacity <
          destinations[best].in_flight * destinations[i].capacity)
        best = i;
    return best;
  }

  // The figures are also written out every few seconds, for runs that a
  // time limit stops.
  std::string counted(std::string result) {
    traffic.count_result(result);
    const auto now = std::chrono::steady_clock::now();
    if (now - traffic_written > std::chrono::seconds(5)) {
      traffic.write_out();
      traffic_written = now;
    }
    return result;
  }

  std::unique_ptr<thread_workers> local;
  std::vector<destination> destinations;
  std::deque<std::size_t> sent_to;
  batch_traffic traffic;
  std::chrono::steady_clock::time_point traffic_written = std::chrono::steady_clock::now();
};

// What rank 0 says of each rank of its machine whose process is gone, when
// the launcher ends rank 0 for it: made beforehand, since the signal
// handler that writes it may not allocate. Never destroyed.
struct death_notice {
  pid_t pid;
  std::string text;
};

std::vector<death_notice>& death_notices() {
  static std::vector<death_notice>* notices = new std::vector<death_notice>;
  return *notices;
}

void write_death_notices() {
  for (const death_notice& notice : death_notices()) {
    if (kill(notice.pid, 0) == 0 || errno != ESRCH) continue;
    const char* next = notice.text.data();
    const char* end = next + notice.text.size();
    while (next < end) {
      const ssize_t written = write(STDERR_FILENO, next, static_cast<std::size_t>(end - next));
      if (written <= 0) break;
      next += written;
    }
  }
}

// Open MPI ends every other process of the job with SIGTERM as soon as a
// rank dies, often before this rank has seen the death itself.
void prepare_death_notices(const std::string& blif_file) {
  std::vector<death_notice> notices;
  for (std::size_t rank = 1; rank < group().ranks.size(); ++rank) {
    const rank_identity& identity = group().ranks[rank].identity;
    if (identity.pid == 0 || identity.host != group().host) continue;
    notices.push_back({static_cast<pid_t>(identity.pid),
                       "netfold: the exploration of " + blif_file + " stopped: " + rank_named(static_cast<int>(rank)) +
                           ": its process no longer exists; the outputs were not replaced\n"});
  }
  block_interrupt_signals();
  death_notices() = std::move(notices);
  unblock_interrupt_signals();
  set_last_words_on_interrupt(write_death_notices);
}

// A broadcast does not say which rank failed to take it: every other rank
// is lost then, and the job is aborted as rank 0 ends.
void broadcast_run(std::string run) {
  const auto started = std::chrono::steady_clock::now();
  const int error = broadcast_from_rank_zero(
      run, [started] { return std::chrono::steady_clock::now() - started <= rank_silence_bound(); });
  if (error == MPI_SUCCESS) return;
  for (std::size_t rank = 1; rank < group().ranks.size(); ++rank) group().ranks[rank].state = rank_state::lost;
  if (error == MPI_ERR_PENDING)
    throw worker_failure("the run could not be sent to the other ranks: not every rank took it within " +
                         std::to_string(rank_silence_bound().count()) + " seconds");
  throw worker_failure("the run could not be sent to the other ranks: " + mpi_error_text(error));
}

std::unique_ptr<batch_transport> start_ranks(const std::vector<std::string>& arguments, const std::string& text,
                                             const run_request& request) {
  rank_group& known = group();
  if (known.run_broadcast) return nullptr;
  known.run_broadcast = true;
  known.ranks.assign(static_cast<std::size_t>(world_size()), other_rank());
  known.host = host_name();
  broadcast_run(run_start_bytes(arguments, text));
  for (std::size_t rank = 1; rank < known.ranks.size(); ++rank) known.ranks[rank].state = rank_state::serving;
  // This rank's threads are read while the others read theirs, whose
  // silence counts from now on.
  std::unique_ptr<thread_workers> local = start_thread_workers(text, request, threads_of(request));
  for (std::size_t rank = 1; rank < known.ranks.size(); ++rank) {
    known.ranks[rank].last_heard = std::chrono::steady_clock::now();
    wait_until_ready(static_cast<int>(rank));
  }
  prepare_death_notices(request.blif_file);
  return std::make_unique<rank_workers>(std::move(local));
}

}  // namespace

worker_plan_maker rank_plan_maker(std::vector<std::string> arguments) {
  return [arguments](const std::string& text, const run_request& request) -> worker_plan {
    if (world_size() < 2) return thread_plan(text, request);
    worker_plan plan;
    plan.at_once = request.workers > 0;
    plan.start = [arguments, &text, &request]() { return start_ranks(arguments, text, request); };
    return plan;
  };
}

bool release_other_ranks() {
  rank_group& known = group();
  if (!known.run_broadcast && world_size() > 1) {
    known.run_broadcast = true;
    std::string no_run;
    broadcast_from_rank_zero(no_run);
  }
  stop_serving_ranks();
  for (const other_rank& rank : known.ranks)
    if (rank.state == rank_state::lost) return false;
  return true;
}
