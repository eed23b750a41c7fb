#ifndef NETFOLD_AUTOMATON_STATE_EXPANSION_H
#define NETFOLD_AUTOMATON_STATE_EXPANSION_H

// One step of the exploration: the transitions of a single state, found
// from its latch values alone, so that any automaton built from the same
// netlist finds the same ones, whichever states it expanded before.

#include "automaton/compact_classes.h"
#include "bdd/bddpp.h"

#include <functional>
#include <list>
#include <memory>
#include <vector>

class b_automaton;
class bdd_collector;

/// How the transitions of a state are found.
enum class exploration_mode {
  input_split,  ///< one per condition of the input split, with its trace
  compact       ///< one per distinct next state and outputs
};

/// Receives one transition: its condition over the inputs and the values
/// after the step, entry for entry of the evaluation vector (the next state
/// in the latch entries, each output's value in its entry).
using transition_receiver = std::function<void(const bdd& condition, const std::vector<int>& values)>;

/// The output variables of `automaton` by index, in output order: the
/// entries of the values after a step that hold the outputs.
std::vector<long> output_indices_of(b_automaton& automaton);

/// The transitions of the states of one automaton, one state at a time.
class state_expansion {
 public:
  /// Expands the states of `automaton` in `mode`. `collector` reclaims the
  /// nodes of its manager when due; `keep_caller` names what the caller
  /// holds through a collection.
  state_expansion(b_automaton& automaton, exploration_mode mode, bdd_collector& collector,
                  std::function<void(bdd_collector&)> keep_caller);
  ~state_expansion();
  state_expansion(const state_expansion&) = delete;
  state_expansion& operator=(const state_expansion&) = delete;

  /// False in compact mode when some next-state or output function cannot
  /// be built, or when the automaton has no equation at all, which the
  /// input split cannot evaluate either: expand must not be called then.
  bool ready() const;
  /// Whether a failed evaluation shows its message; it does by default.
  void report_failures(bool report) { failure_report = report ? 1 : 0; }
  /// In compact mode, `preview` is given the conditions of a state's
  /// transitions, in their order, before the first transition.
  void preview_conditions(std::function<void(const std::vector<bdd>&)> preview) {
    condition_preview = std::move(preview);
  }

  /// Gives `receive` the transitions of the state whose latch values (0 or
  /// 1, latch order) are the first entries of `latch_values`, in the order
  /// of the exploration. False when an evaluation fails, a combinational
  /// loop being met under the state: the automaton then names the loop.
  bool expand(const int* latch_values, const transition_receiver& receive);

  /// In compact mode, how many next-state and output functions the state
  /// of `latch_values` leaves depending on the inputs; 0 in the other mode.
  std::size_t functions_left_by(const int* latch_values) {
    return classes != nullptr ? classes->functions_left_by(latch_values) : 0;
  }
  /// Collects the manager's nodes now, keeping what the expansion and its
  /// caller hold.
  void collect();
  /// Keeps what the expansion holds through a collection made elsewhere.
  void keep(bdd_collector& kept) const;

  b_automaton& automaton;

 private:
  bool expand_by_input_split(const int* latch_values, const transition_receiver& receive);
  bool add_split_transitions(const bdd& state, const std::list<bdd>& conditions,
                             const transition_receiver& receive);
  void expand_by_compact_classes(const int* latch_values, const transition_receiver& receive);

  bddpp_manager& manager;
  exploration_mode mode;
  bdd_collector& collector;
  std::function<void(bdd_collector&)> keep_caller;
  int failure_report = 1;
  std::unique_ptr<compact_classes> classes;
  std::vector<long> output_indices;
  // The outputs of the class being received, in output order.
  std::vector<int> class_outputs;
  std::function<void(const std::vector<bdd>&)> condition_preview;
  std::vector<bdd> previewed;
  // The evaluation vectors: a condition's input values, the values after
  // the step, and the state's literals with every other entry free.
  std::vector<int> current;
  std::vector<int> result;
  std::vector<int> state_cube_literals;
  std::vector<int> state_literals;
  // The cube of the state being expanded, and the conditions of its split.
  bdd expanding;
  const std::list<bdd>* split_conditions = nullptr;
};

#endif
