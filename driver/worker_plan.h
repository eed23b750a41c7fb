#ifndef NETFOLD_DRIVER_WORKER_PLAN_H
#define NETFOLD_DRIVER_WORKER_PLAN_H

// Who expands states beside the run's own thread, and when they start.

#include <functional>
#include <memory>
#include <string>

class batch_transport;
struct run_request;

/// Starts workers to expand states beside the exploration's own thread;
/// null when there are none to start.
using worker_starter = std::function<std::unique_ptr<batch_transport>()>;

/// When the exploration starts workers, if ever.
struct worker_plan {
  worker_starter start;
  /// As soon as two states wait, rather than once the run has lasted long
  /// enough for the workers to pay for the automata they build.
  bool at_once = false;
};

/// Decides who expands states beside the run's thread, given the netlist's
/// text (read and accepted once) and the request; both outlive the plan.
using worker_plan_maker = std::function<worker_plan(const std::string& text, const run_request& request)>;

/// Threads of this process that expand states with automata read again from
/// the netlist's text; none when one thread is asked for, or when no
/// automaton or thread can be made. Threads asked for by number start at
/// once; by default they start only on a run that lasts.
worker_plan thread_plan(const std::string& text, const run_request& request);

#endif
