#ifndef NETFOLD_DRIVER_BATCH_SCHEDULING_H
#define NETFOLD_DRIVER_BATCH_SCHEDULING_H

// The scheduling of batches of states on workers, for an exploration that
// numbers the states and takes the workers' results in state order.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

class batch_result_reader;
class batch_transport;

/// What the scheduling needs of the exploration that numbers the states.
class state_numbering {
 public:
  virtual ~state_numbering() = default;
  /// The states found so far.
  virtual std::size_t states_found() const = 0;
  /// The states expanded so far: the first ones in number order.
  virtual std::size_t states_expanded() const = 0;
  /// The bytes of a batch of the states of `numbers`, in increasing order.
  virtual std::string batch_of_states(const std::vector<std::size_t>& numbers) const = 0;
  /// Whether the states have kinds: states of one kind need much the same
  /// work, which a worker learns once.
  virtual bool states_have_kinds() const = 0;
  /// The kind of state `number`; 0 when the states have no kinds.
  virtual std::size_t kind_of_state(std::size_t number) = 0;
  /// Takes the next state from `reader`, as if it were expanded here; false,
  /// leaving it unexpanded, when its evaluation failed on the worker.
  virtual bool take_expanded_state(batch_result_reader& reader) = 0;
};

/// How the workers' part of an exploration ended.
enum class batches_end {
  all_expanded,       ///< every state found was expanded
  evaluation_failed,  ///< the next state's evaluation failed on a worker
  memory_short        ///< the workers stopped to leave the memory to the run
};

/// Sends the states found and not expanded to `workers` in batches, as many
/// in flight as keep them busy, each batch of states of the kinds of one
/// worker, and hands their results to `numbering` in state order until
/// every state is expanded or the next one failed.
/// `adapting`, as the default's workers do, adds workers while the results
/// keep this thread waiting and the memory leaves room for them, and stops
/// once the memory runs short or a worker runs out of it. The workers are
/// stopped on return.
batches_end expand_on_workers(state_numbering& numbering, batch_result_reader& reader, batch_transport& workers,
                              bool adapting);

/// Whether workers would pay for the automata they build, for a run without
/// `-j` that has lasted `lasted` since its first state, with
/// `states_waiting` states found and not expanded after `states_expanded`:
/// on a run that lasts, with enough states waiting to keep them busy, or
/// with two waiting where each state takes long.
bool default_workers_would_pay(std::size_t states_waiting, std::size_t states_expanded,
                               std::chrono::steady_clock::duration lasted);

/// Whether the run takes more than half of its memory bound: each worker
/// takes about what the run's own thread does, so one thread alone may
/// still finish where several would not.
bool memory_runs_short();

#endif
