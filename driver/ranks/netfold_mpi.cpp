// netfold-mpi: netfold whose states are also expanded by the other ranks of
// an MPI job. Rank 0 is the run netfold makes, with the same files, streams
// and exit code; every other rank serves it and says nothing.

#include "driver/buffered_error_stream.h"
#include "driver/interrupt_cleanup.h"
#include "driver/program_run.h"
#include "driver/ranks/rank_workers.h"
#include "driver/ranks/worker_rank.h"
#include "util/formspp.h"

#include <fcntl.h>
#include <malloc.h>
#include <mpi.h>
#include <pthread.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Without a rank that was lost, MPI ends as usual. With one, MPI_Finalize
// would wait for it: the job is aborted instead, which ends what is left of
// it and makes the launcher's exit code 1 (the run has failed then). What
// rank 0 has said goes out first: the abort ends this process too, and
// a rank that exits with 1 after MPI_Finalize makes the launcher end it.
void release_ranks_and_end_mpi() {
  const bool all_released = release_other_ranks();
  std::cout.flush();
  write_out_standard_error();
  if (all_released) {
    MPI_Finalize();
    return;
  }
  MPI_Abort(MPI_COMM_WORLD, 1);
}

// MPI must end on the thread that started it, whatever ends rank 0's run:
// the run returning, or exit() called deep in the reader, the forest, the
// BDD package or the exploration, on the run's thread. The run has a thread
// of its own; this thread, the one that started MPI, waits for the end of
// the run and ends MPI. An exit() on another thread hands the end of MPI
// over to this thread through the exit handler, and waits for it there.
class mpi_ending {
 public:
  mpi_ending() : mpi_thread(pthread_self()) {}

  // The run is over with `exit_code`, or ends through exit() (`exiting`).
  void ask(int code, bool exiting) {
    std::unique_lock<std::mutex> held(lock);
    if (!asked) {
      asked = true;
      exit_code = code;
      through_exit = exiting;
    }
    changed.notify_all();
    if (exiting) changed.wait(held, [this] { return ended; });
  }

  // On the thread that started MPI: waits for the run to end, ends MPI and
  // then the process, or leaves that to the exit() under way.
  [[noreturn]] void end_when_asked() {
    std::unique_lock<std::mutex> held(lock);
    changed.wait(held, [this] { return asked; });
    held.unlock();
    end_mpi_once();
    held.lock();
    if (!through_exit) {
      held.unlock();
      std::exit(exit_code);
    }
    for (;;) changed.wait(held);
  }

  // The exit handler, on whichever thread called exit().
  void at_exit() {
    if (pthread_equal(pthread_self(), mpi_thread)) {
      end_mpi_once();
      return;
    }
    ask(1, true);
  }

 private:
  void end_mpi_once() {
    {
      std::lock_guard<std::mutex> held(lock);
      if (ended) return;
    }
    release_ranks_and_end_mpi();
    std::lock_guard<std::mutex> held(lock);
    ended = true;
    changed.notify_all();
  }

  const pthread_t mpi_thread;
  std::mutex lock;
  std::condition_variable changed;
  bool asked = false;
  bool through_exit = false;
  bool ended = false;
  int exit_code = 1;
};

// Never destroyed: the exit handler may use it while the process ends.
mpi_ending& ending() {
  static mpi_ending* known = new mpi_ending;
  return *known;
}

void end_mpi_at_exit() { ending().at_exit(); }

struct rank_zero_run {
  int argc;
  char** argv;
  bool ranks_serve;
};

void* run_rank_zero(void* data) {
  unblock_interrupt_signals();
  const rank_zero_run& run = *static_cast<rank_zero_run*>(data);
  const int exit_code =
      run.ranks_serve
          ? run_netfold_program(run.argc, run.argv,
                                rank_plan_maker(std::vector<std::string>(run.argv, run.argv + run.argc)))
          : run_netfold_program(run.argc, run.argv, thread_plan);
  ending().ask(exit_code, false);
  return nullptr;
}

void silence_standard_streams() {
  const int nowhere = open("/dev/null", O_WRONLY);
  if (nowhere < 0) return;
  dup2(nowhere, STDOUT_FILENO);
  dup2(nowhere, STDERR_FILENO);
  close(nowhere);
}

}  // namespace

int main(int argc, char** argv) {
  // One malloc arena, as in netfold, set before MPI starts threads of its
  // own; those leave the interrupting signals to the run's thread, which
  // removes the temporary files.
  mallopt(M_ARENA_MAX, 1);
  block_interrupt_signals();
  int provided = MPI_THREAD_SINGLE;
  const int started = MPI_Init_thread(&argc, &argv, MPI_THREAD_SERIALIZED, &provided);
  unblock_interrupt_signals();
  if (started != MPI_SUCCESS) {
    fl_show_Smessages("netfold: MPI could not be started");
    return 1;
  }
  MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
  int rank = 0;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  if (rank != 0) {
    silence_standard_streams();
    const int exit_code = serve_rank_zero();
    MPI_Finalize();
    return exit_code;
  }
  ending();
  std::atexit(end_mpi_at_exit);
  rank_zero_run run{argc, argv, provided >= MPI_THREAD_SERIALIZED};
  if (!run.ranks_serve) {
    fl_show_Smessages("netfold: the MPI library takes calls from one thread only; the other ranks stay idle");
    release_other_ranks();
  }
  // The interrupting signals stay blocked here: they go to the run's
  // thread, which removes the temporary files.
  block_interrupt_signals();
  pthread_t run_thread;
  if (pthread_create(&run_thread, nullptr, run_rank_zero, &run) != 0) run_rank_zero(&run);
  ending().end_when_asked();
}
