#ifndef NETFOLD_AUTOMATON_BATCH_EXPANDER_H
#define NETFOLD_AUTOMATON_BATCH_EXPANDER_H

// The worker's half of a parallel exploration: an automaton of its own,
// built from the same netlist as every other, that turns the bytes of a
// batch of states into the bytes of their transitions. No node of its
// manager ever leaves it.

#include "automaton/state_batch.h"
#include "automaton/state_expansion.h"
#include "bdd/collector.h"
#include "util/latch_packing.h"

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

class b_automaton;

/// What the transitions of a result carry besides their next states and
/// outputs: the text a renderer made on the expanding side (none without
/// `make_renderer`), and their conditions, which the reader needs for the
/// formats that take no such text; and what each state carries of its own,
/// from `make_state_renderer` (nothing without).
struct result_texts {
  std::function<std::unique_ptr<transition_renderer>(b_automaton&)> make_renderer;
  bool with_conditions = true;
  std::function<std::unique_ptr<state_renderer>(b_automaton&)> make_state_renderer;
};

class batch_expander {
 public:
  /// Expands the states of `automaton`, which nothing else may use while
  /// this object lives, in `mode`, with the transitions carrying `texts`.
  batch_expander(b_automaton& automaton, exploration_mode mode, const result_texts& texts = {});
  ~batch_expander();
  batch_expander(const batch_expander&) = delete;
  batch_expander& operator=(const batch_expander&) = delete;

  /// False when the states cannot be expanded in this mode (see
  /// state_expansion::ready).
  bool ready() const { return expansion.ready(); }
  /// The result of the batch in `request`, each state in order. A state
  /// whose evaluation fails ends the result: its entry says so and the
  /// states after it are not expanded. Empty for bytes that are no batch.
  std::string expand(const std::string& request);
  /// Does a share of what other threads' renderers of the same kind posted,
  /// between two batches; false when there was none.
  bool help_others();

 private:
  b_automaton& automaton;
  bdd_collector collector;
  state_expansion expansion;
  std::ostringstream trace;
  std::ostream* kept_trace;
  std::unique_ptr<transition_renderer> renderer;
  std::unique_ptr<state_renderer> whole_state_renderer;
  batch_result_writer writer;
  // The conditions of the state being expanded, and its own bytes, for the
  // state renderer.
  std::vector<bdd> state_conditions;
  std::string state_bytes;
  state_batch batch;
  latch_packing packing;
  std::vector<int> latch_values;
};

#endif
