#ifndef NETFOLD_DRIVER_RANKS_MPI_ENDING_H
#define NETFOLD_DRIVER_RANKS_MPI_ENDING_H

/// MPI must end on the thread that started it, whatever ends the process:
/// the run returning, or exit() called deep in the reader, the forest, the
/// BDD package or the exploration, on any thread. The thread that started
/// MPI calls end_mpi_on_this_thread first, then waits in
/// end_mpi_when_run_over; an exit() on another thread hands the end of MPI
/// over to it through an exit handler and waits there until MPI has ended.

/// From now on MPI ends on the calling thread, through `end_mpi`, which
/// ends it (or aborts the job) and is called once.
void end_mpi_on_this_thread(void (*end_mpi)());

/// The run is over with `exit_code`; from any thread. An exit() already
/// under way keeps its own code.
void run_over(int exit_code);

/// Whether a thread other than MPI's has called exit() and waits for MPI to
/// end: the run must then wind up without waiting for that thread.
bool exit_under_way();

/// On the thread that started MPI: waits for run_over or an exit() on
/// another thread, ends MPI, then ends the process with the run's exit
/// code, or leaves that to the exit() under way.
[[noreturn]] void end_mpi_when_run_over();

#endif
