#ifndef NETFOLD_DRIVER_RUN_SEQUENCE_H
#define NETFOLD_DRIVER_RUN_SEQUENCE_H

#include "driver/command_line.h"
#include "driver/exploration.h"
#include "driver/thread_workers.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

/// Decides who expands states beside the run's thread, given the netlist's
/// text (read and accepted once) and the request; both outlive the plan.
using worker_plan_maker = std::function<worker_plan(const std::string& text, const run_request& request)>;

/// Threads of this process that expand states with automata read again from
/// the netlist's text; none when one thread is asked for, or when no
/// automaton or thread can be made. Threads asked for by number start at
/// once; by default they start only on a run that lasts.
worker_plan thread_plan(const std::string& text, const run_request& request);

/// The threads that expand states when `request` asks for none by number:
/// one per processor available.
std::size_t threads_of(const run_request& request);

/// Up to `threads` threads, each with an automaton read again from `text`;
/// null when not one could be started.
std::unique_ptr<thread_workers> start_thread_workers(const std::string& text, const run_request& request,
                                                     std::size_t threads);

/// Reads the netlist of `request`, explores its reachable states and writes
/// the requested outputs, the states expanded by the workers `plan_workers`
/// plans. Returns the process exit code; a few failures deep in the reader
/// and the exploration end the process themselves.
int run_netlist(const run_request& request, const worker_plan_maker& plan_workers = thread_plan);

#endif
