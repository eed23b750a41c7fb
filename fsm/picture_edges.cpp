#include "fsm/internal/picture_edges.h"

#include <cstdint>
#include <tuple>
#include <unordered_map>

namespace {

// A move: the state reached and the outputs' function.
using move_key = std::tuple<int, int, const bdd_node*, int>;

move_key move_of(const FSM_transition& transition) {
  return {transition.pre_state, transition.post_state, transition.actions.node(), transition.actions.link_type()};
}

struct move_hash {
  std::size_t operator()(const move_key& move) const {
    std::uint64_t h = static_cast<std::uint32_t>(std::get<0>(move));
    h = h * 0x9E3779B97F4A7C15ULL + static_cast<std::uint32_t>(std::get<1>(move));
    h = h * 0x9E3779B97F4A7C15ULL + reinterpret_cast<std::uintptr_t>(std::get<2>(move));
    h = h * 0x9E3779B97F4A7C15ULL + static_cast<std::uint32_t>(std::get<3>(move));
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

}  // namespace

// A state may have tens of thousands of transitions: each finds its edge
// by its move in a hash table.
std::vector<picture_edge> merged_edges(const FSM_transition* transitions, std::size_t count) {
  std::vector<picture_edge> edges;
  edges.reserve(count);
  std::unordered_map<move_key, std::size_t, move_hash> edge_of_move;
  edge_of_move.reserve(count);
  for (std::size_t t = 0; t < count; ++t) {
    const FSM_transition& transition = transitions[t];
    const auto [found, added] = edge_of_move.emplace(move_of(transition), edges.size());
    if (added) {
      edges.push_back({transition.pre_state, transition.post_state, transition.expression_trans, &transition});
      continue;
    }
    picture_edge& edge = edges[found->second];
    if (transition.manager != nullptr)
      edge.condition = transition.manager->Bdd_or(edge.condition, transition.expression_trans);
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
