#ifndef NETFOLD_DRIVER_BATCH_TRANSPORT_H
#define NETFOLD_DRIVER_BATCH_TRANSPORT_H

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>

/// Carries the bytes of batches of states to workers that expand them, and
/// their results back in the order the batches were sent: threads of this
/// process, or other processes.
class batch_transport {
 public:
  virtual ~batch_transport() = default;

  /// The workers that expand the batches, threads of every process.
  virtual std::size_t workers() const = 0;
  /// How many batches to keep sent and not received so that every worker
  /// stays busy.
  virtual std::size_t batches_in_flight() const = 0;
  /// No worker preferred for a batch.
  static constexpr std::size_t any_worker = static_cast<std::size_t>(-1);
  /// Sends the bytes of the next batch, for worker `home` (of those that
  /// workers() counts, from 0) when it can take it: a worker that expanded
  /// states like these knows much of what they need. Whoever is free takes
  /// it otherwise, or for any_worker.
  virtual void send(std::string request, std::size_t home) = 0;
  void send(std::string request) { send(std::move(request), any_worker); }
  /// The result of the oldest batch sent and not received yet, once it is
  /// there. Throws what stopped the worker that had it: std::bad_alloc when
  /// it ran out of memory, worker_failure otherwise.
  virtual std::string receive() = 0;
  /// Starts one worker more, when the transport can and may; false
  /// otherwise.
  virtual bool add_worker() { return false; }
  /// Stops one worker once it has finished what it expands, and frees what
  /// it holds; its batches go to the others. False when it cannot, or when
  /// it is the last.
  virtual bool retire_worker() { return false; }
  /// Stops every worker, dropping the batches not received; nothing is
  /// sent or received afterwards.
  virtual void stop() = 0;
};

/// A worker stopped before its result was back; what() says which and why.
class worker_failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

#endif
