// netfold-mpi: netfold whose states are also expanded by the other ranks of
// an MPI job. Rank 0 is the run netfold makes, with the same files, streams
// and exit code; every other rank serves it and says nothing.

#include "driver/buffered_error_stream.h"
#include "driver/interrupt_cleanup.h"
#include "driver/malloc_arenas.h"
#include "driver/ranks/mpi_ending.h"
#include "driver/program_run.h"
#include "driver/ranks/rank_workers.h"
#include "driver/ranks/worker_rank.h"
#include "util/formspp.h"

#include <fcntl.h>
#include <mpi.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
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

void finalize_mpi() { MPI_Finalize(); }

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
  run_over(exit_code);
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
  use_one_malloc_arena();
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
    end_mpi_on_this_thread(finalize_mpi);
    run_over(serve_rank_zero(exit_under_way));
    end_mpi_when_run_over();
  }
  end_mpi_on_this_thread(release_ranks_and_end_mpi);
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
  end_mpi_when_run_over();
}
