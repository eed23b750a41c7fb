#ifndef NETFOLD_DRIVER_RUN_SEQUENCE_H
#define NETFOLD_DRIVER_RUN_SEQUENCE_H

#include "driver/command_line.h"
#include "driver/exploration.h"
#include "driver/thread_workers.h"
#include "driver/worker_plan.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

/// The threads that expand states when `request` asks for none by number:
/// one per processor available.
std::size_t threads_of(const run_request& request);

/// Up to `threads` threads, each with an automaton read again from `text`,
/// which may grow to `most_threads` later (see thread_workers::add_worker);
/// null when not one could be started.
std::unique_ptr<thread_workers> start_thread_workers(const std::string& text, const run_request& request,
                                                     std::size_t threads, std::size_t most_threads = 0);

/// Reads the netlist of `request`, explores its reachable states and writes
/// the requested outputs, the states expanded by the workers `plan_workers`
/// plans. Returns the process exit code; a few failures deep in the reader
/// and the exploration end the process themselves.
int run_netlist(const run_request& request, const worker_plan_maker& plan_workers = thread_plan);

#endif
