#ifndef NETFOLD_DRIVER_RANKS_WORKER_RANK_H
#define NETFOLD_DRIVER_RANKS_WORKER_RANK_H

#include <functional>

/// The life of every rank but 0: waits for the run rank 0 broadcasts,
/// builds its automata from the netlist's text, expands the batches rank 0
/// sends on threads of its own and sends their results back in order, until
/// rank 0 says stop. Writes nothing anywhere: rank 0 reports every failure,
/// this rank's included. Returns the process exit code: 1 when the rank
/// failed. Once `process_exiting` says a thread waits in exit() (an error
/// met deep in the reader or an expansion), the rank tells rank 0 that it
/// stopped and serves on without its threads until rank 0 says stop.
int serve_rank_zero(const std::function<bool()>& process_exiting);

#endif
