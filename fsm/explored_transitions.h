#ifndef NETFOLD_FSM_EXPLORED_TRANSITIONS_H
#define NETFOLD_FSM_EXPLORED_TRANSITIONS_H

// The transitions of an explored automaton, kept whole for its
// minimisation after the exploration. The exploration's manager reclaims
// its nodes from state to state, so the functions move into a manager of
// their own, with the same variables, that never does: each distinct
// condition or product of outputs is there once and has a number, and a
// transition takes three 32-bit numbers.

#include "bdd/bddpp.h"
#include "bdd/collector.h"
#include "bdd/serial_form.h"
#include "fsm/FSM.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class explored_transitions {
 public:
  /// One transition of a state: the state reached, its condition and its
  /// outputs as numbers of functions.
  struct transition {
    std::uint32_t next;
    std::uint32_t condition;
    std::uint32_t outputs;
  };
  /// What keeping one transition takes.
  static constexpr std::size_t bytes_per_transition = sizeof(transition);

  /// Keeps the transitions of states explored in the manager `exploration`,
  /// which must hold every variable already.
  explicit explored_transitions(bddpp_manager* exploration);
  ~explored_transitions();
  explored_transitions(const explored_transitions&) = delete;
  explored_transitions& operator=(const explored_transitions&) = delete;

  /// Records the transitions of the state after the last one recorded (1
  /// first), whose functions belong to the exploration's manager.
  void add_state(const std::vector<FSM_transition>& transitions);

  /// The number of states recorded.
  std::size_t states() const { return state_starts.size() - 1; }
  /// The number of transitions recorded.
  std::size_t transitions() const { return recorded; }
  /// The transitions of `state` (from 1), in the order recorded, are those
  /// numbered from first_of(state) to end_of(state), end excluded.
  std::size_t first_of(std::size_t state) const { return state_starts[state - 1]; }
  std::size_t end_of(std::size_t state) const { return state_starts[state]; }
  /// The transition numbered `number`.
  const transition& at(std::size_t number) const { return chunks[number >> chunk_bits][number & chunk_mask]; }

  /// The manager the kept functions live in.
  bddpp_manager& manager() const { return *own; }
  /// The function numbered `number`.
  const bdd& function(std::uint32_t number) const { return functions[number]; }
  /// The number of f, a function of manager(), given it when new.
  std::uint32_t number_of(const bdd& f);
  /// Reclaims the nodes of manager() that no numbered function uses, when
  /// enough were made since the last time: the unions the minimisation
  /// builds leave many behind. Handles on other nodes must not be kept
  /// across the call.
  void reclaim_when_due();

 private:
  /// The number of f, a function of the exploration's manager.
  std::uint32_t imported(const bdd& f);

  bddpp_manager* exploration;
  std::unique_ptr<bddpp_manager> own;
  std::unique_ptr<bdd_collector> own_collector;
  std::vector<bdd> functions;
  // Numbers by node, the low bit of the key for a complemented link.
  std::unordered_map<std::uintptr_t, std::uint32_t> numbers;
  // Numbers of the exploration's functions, good until its next collection.
  std::unordered_map<std::uintptr_t, std::uint32_t> imported_numbers;
  std::uint64_t imported_collections = 0;
  bdd_serial_forms serial_forms;
  std::string serial_bytes;
  // The transitions in chunks of a fixed size, which never move: a vector
  // that doubles would hold its old and new arrays at once while it grows.
  static constexpr unsigned chunk_bits = 16;
  static constexpr std::size_t chunk_mask = (std::size_t(1) << chunk_bits) - 1;
  std::vector<std::unique_ptr<transition[]>> chunks;
  std::size_t recorded = 0;
  // Where each state's transitions start in `recorded`, and the end.
  std::vector<std::size_t> state_starts{0};
};

#endif
