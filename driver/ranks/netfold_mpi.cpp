// netfold-mpi: netfold whose states are also expanded by the other ranks of
// an MPI job. Rank 0 is the run netfold makes, with the same files, streams
// and exit code; every other rank serves it and says nothing.

#include "driver/interrupt_cleanup.h"
#include "driver/program_run.h"
#include "driver/ranks/rank_workers.h"
#include "driver/ranks/worker_rank.h"
#include "util/formspp.h"

#include <fcntl.h>
#include <malloc.h>
#include <mpi.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Without a rank that was lost, MPI ends as usual. With one, MPI_Finalize
// would wait for it: the job is aborted instead, which ends what is left of
// it and makes the launcher's exit code 1 (the run has failed then).
void release_ranks_and_end_mpi() {
  if (release_other_ranks()) {
    MPI_Finalize();
    return;
  }
  std::cout.flush();
  std::cerr.flush();
  MPI_Abort(MPI_COMM_WORLD, 1);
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
  // The run's thread calls MPI, and so may whatever ends the process.
  std::atexit(release_ranks_and_end_mpi);
  if (provided < MPI_THREAD_SERIALIZED) {
    fl_show_Smessages("netfold: the MPI library takes calls from one thread only; the other ranks stay idle");
    release_other_ranks();
    std::exit(run_netfold_program(argc, argv, thread_plan));
  }
  std::exit(run_netfold_program(argc, argv, rank_plan_maker(std::vector<std::string>(argv, argv + argc))));
}
