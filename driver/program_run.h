#ifndef NETFOLD_DRIVER_PROGRAM_RUN_H
#define NETFOLD_DRIVER_PROGRAM_RUN_H

#include "driver/worker_plan.h"

/// The whole program on the command line `argv`: options, memory bound, the
/// run on a thread with a large stack, and the messages of a run that ran
/// out of memory or lost a worker. Returns the exit code; `plan_workers`
/// says who expands states beside the run's thread.
int run_netfold_program(int argc, char** argv, const worker_plan_maker& plan_workers);

#endif
