#ifndef NETFOLD_DRIVER_RANKS_RANK_WORKERS_H
#define NETFOLD_DRIVER_RANKS_RANK_WORKERS_H

#include "driver/worker_plan.h"

#include <string>
#include <vector>

/// The workers of rank 0 of MPI_COMM_WORLD, whose command line is
/// `arguments`: threads of this process beside every other rank, each with
/// threads of its own, all started once the exploration asks for workers.
/// Batches go to whoever has the fewest in flight for its threads; results
/// come back in the order sent. A rank that stops, or whose process is
/// gone, ends the run with a worker_failure that names it. A world of one
/// rank plans threads as netfold does.
worker_plan_maker rank_plan_maker(std::vector<std::string> arguments);

/// Lets every other rank end: a rank that was never given a run learns that
/// there is none, the others are stopped and their last results dropped.
/// To be called as rank 0 ends, however it ends, before MPI_Finalize.
/// False when a rank was lost: MPI_Finalize, which waits for every rank,
/// must then not be called.
bool release_other_ranks();

#endif
