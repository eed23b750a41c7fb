#ifndef NETFOLD_DRIVER_THREAD_WORKERS_H
#define NETFOLD_DRIVER_THREAD_WORKERS_H

#include "automaton/batch_expander.h"
#include "automaton/state_expansion.h"
#include "driver/batch_transport.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class b_automaton;

/// Threads of this process that each expand batches with an automaton of
/// their own, nothing of one manager ever reaching another thread.
class thread_workers : public batch_transport {
 public:
  /// One thread per automaton of `automata`, each used by its thread alone
  /// from now on, its results carrying `texts`. Fewer threads when the
  /// system refuses some, none at all possibly (see count). add_worker may
  /// start more, up to `most_threads` in all, each with the automaton
  /// `make_automaton` reads for it (null when it cannot).
  /// `release_automaton`, when given, frees the automaton of a thread
  /// that retire_worker stopped.
  thread_workers(const std::vector<b_automaton*>& automata, exploration_mode mode, const result_texts& texts = {},
                 std::size_t most_threads = 0, std::function<b_automaton*()> make_automaton = {},
                 std::function<void(b_automaton*)> release_automaton = {});
  ~thread_workers() override;

  /// The threads that could be started.
  std::size_t count() const;

  bool add_worker() override;
  bool retire_worker() override;

  std::size_t workers() const override { return count(); }
  std::size_t batches_in_flight() const override;
  using batch_transport::send;
  /// A batch for `home` goes to the `home`-th thread started, which takes
  /// the batches for it first; a thread that has none takes the oldest.
  void send(std::string request, std::size_t home) override;
  std::string receive() override;
  void stop() override;
  /// stop, but once `give_up` says so while the threads are waited for
  /// (one of them waits in exit() for this thread), the threads left are
  /// left running and never waited for.
  void stop_unless(const std::function<bool()>& give_up);
  /// Whether receive would return at once: the oldest batch sent and not
  /// received is done. For a caller that waits on other things as well.
  bool result_waiting() const;

 private:
  struct shared;
  std::unique_ptr<shared> state;
};

/// The number of processors this process may run on: its affinity, and the
/// quota of its cgroup when that is lower; at least 1.
std::size_t available_processors();

#endif
