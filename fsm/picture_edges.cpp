#include "fsm/internal/picture_edges.h"

namespace {

bool same_move(const picture_edge& edge, const FSM_transition& transition) {
  return edge.from == transition.pre_state && edge.to == transition.post_state &&
         edge.first->actions == transition.actions;
}

}  // namespace

std::vector<picture_edge> merged_edges(const FSM_transition* transitions, std::size_t count) {
  std::vector<picture_edge> edges;
  for (std::size_t t = 0; t < count; ++t) {
    const FSM_transition& transition = transitions[t];
    picture_edge* found = nullptr;
    for (picture_edge& edge : edges)
      if (same_move(edge, transition)) found = &edge;
    if (found == nullptr) {
      edges.push_back({transition.pre_state, transition.post_state, transition.expression_trans, &transition});
      continue;
    }
    if (transition.manager != nullptr)
      found->condition = transition.manager->Bdd_or(found->condition, transition.expression_trans);
  }
  return edges;
}

// The one edge that the reset takes whatever the other inputs; null when
// the reset leads elsewhere, or to several places.
const picture_edge* reset_fold::edge_under_reset(const std::vector<picture_edge>& edges) const {
  if (active.manager_ref() == nullptr) return nullptr;
  bddpp_manager& manager = *active.manager_ref();
  const picture_edge* found = nullptr;
  for (const picture_edge& edge : edges) {
    if (edge.condition.manager_ref() == nullptr || manager.Bdds_excl(edge.condition, active)) continue;
    if (found != nullptr || edge.to != initial_state || !manager.Bdd_imply(active, edge.condition)) return nullptr;
    found = &edge;
  }
  return found;
}

bdd reset_fold::without_reset(const bdd& condition) const {
  bddpp_manager& manager = *active.manager_ref();
  return manager.Bdd_cube_reduce(condition, manager.Bdd_not(active));
}
