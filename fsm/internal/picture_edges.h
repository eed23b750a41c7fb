#ifndef NETFOLD_FSM_INTERNAL_PICTURE_EDGES_H
#define NETFOLD_FSM_INTERNAL_PICTURE_EDGES_H

// The edges a picture draws: one per move of a state, a move being a next
// state and the outputs emitted on the way, whatever the number of input
// conditions that the exploration split it into.

#include "bdd/bddpp.h"
#include "fsm/FSM.h"

#include <cstddef>
#include <string>
#include <vector>

/// The transitions of one state with the same next state and outputs.
struct picture_edge {
  int from = 0;
  int to = 0;
  /// The union of their conditions; empty without a manager.
  bdd condition;
  /// One of them, for its outputs.
  const FSM_transition* first = nullptr;
};

/// The edges of `count` transitions, one per (state left, state reached,
/// outputs), in the order of their first transition.
std::vector<picture_edge> merged_edges(const FSM_transition* transitions, std::size_t count);

/// Whether a reset input alone decides where every state goes: with the
/// reset active, each state goes to the initial state whatever the other
/// inputs, emitting either the same outputs from every state or, from
/// each state, the outputs that all its edges emit (a state's own outputs,
/// as a register that is an output shows). The picture then says that
/// move once and draws the others for the reset inactive.
class reset_fold {
 public:
  /// `active` is the reset's literal when active; the empty handle for
  /// none, and then nothing folds.
  reset_fold(const bdd& active, int initial_state) : active(active), initial_state(initial_state) {}

  /// Whether the reset can still be folded once the edges of one more
  /// state (all its edges at once) are seen; `outputs` gives the text of
  /// an edge's outputs.
  template <typename Outputs>
  bool add_state(const std::vector<picture_edge>& edges, Outputs outputs) {
    if (!possible()) return false;
    const picture_edge* reset_edge = edge_under_reset(edges);
    if (reset_edge == nullptr) return reaches_initial_state = false;
    const std::string emitted = outputs(*reset_edge);
    if (states_seen++ == 0) reset_outputs = emitted;
    same_outputs_everywhere = same_outputs_everywhere && emitted == reset_outputs;
    for (const picture_edge& edge : edges) own_outputs = own_outputs && outputs(edge) == emitted;
    return possible();
  }

  /// Whether every state of 1 .. last_state was seen and goes to the
  /// initial state under the reset.
  bool holds(int last_state) const { return possible() && states_seen == last_state; }

  /// Whether the reset emits the same outputs from every state, outputs().
  bool emits_the_same_everywhere() const { return same_outputs_everywhere; }
  /// The outputs that the reset emits from the first state seen, as
  /// add_state's `outputs` wrote them.
  const std::string& outputs() const { return reset_outputs; }

  /// `condition` with the reset inactive.
  bdd without_reset(const bdd& condition) const;

 private:
  bool possible() const { return reaches_initial_state && (same_outputs_everywhere || own_outputs); }
  const picture_edge* edge_under_reset(const std::vector<picture_edge>& edges) const;

  bdd active;
  int initial_state;
  bool reaches_initial_state = true;
  bool same_outputs_everywhere = true;
  bool own_outputs = true;
  int states_seen = 0;
  std::string reset_outputs;
};

#endif
