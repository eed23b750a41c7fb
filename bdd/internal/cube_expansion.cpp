// Expanding an implicant of f literal by literal.
//
// Asking afresh whether each shorter cube still implies f walks f once per
// literal. Here the walk is shared: the literals are taken in the order of
// the variables, and the nodes of f reached through the literals already
// decided (both children of a node whose literal was dropped or whose
// variable the cube leaves free, one child otherwise) form a frontier. Every
// frontier node is true under the literals still to come, since the cube
// implies f. Dropping the literal of variable x keeps that true exactly when
// the other child of every frontier node on x is true under the remaining
// literals, which do not change while x is decided, so those answers are
// remembered for the whole cube.

#include "bdd/internal/cube_expansion.h"

#include <map>
#include <unordered_set>
#include <utility>

namespace bdd_internal {

namespace {

class implicant_expansion {
 public:
  implicant_expansion(bddpp_manager* m, std::vector<int>& literal_values)
      : m(m), literal_values(literal_values), epoch(++m->kernel->eval_epoch) {}

  edge expand(edge f, edge implicant) {
    std::vector<std::pair<long, int>> literals;
    literal_path(link_of(implicant), node_of(implicant), literals);
    for (const auto& literal : literals) literal_values[literal.first] = literal.second;
    reach(f);
    std::vector<std::pair<long, int>> kept;
    for (const auto& literal : literals) {
      pass_free_variables_before(literal.first);
      const bool droppable = other_children_true(literal);
      literal_values[literal.first] = 2;
      if (!droppable) kept.push_back(literal);
      descend(literal.first, droppable ? 2 : literal.second);
    }
    return cube_of_literals(m, kept);
  }

 private:
  void reach(edge e) {
    if (is_constant(e)) return;
    if (seen.insert(e).second) frontier[index_of(e)].push_back(e);
  }

  // The frontier nodes on variable `index` are replaced by their child for
  // `value`, or by both children for 2.
  void descend(long index, int value) {
    auto level = frontier.find(index);
    if (level == frontier.end()) return;
    const std::vector<edge> nodes = std::move(level->second);
    frontier.erase(level);
    for (edge e : nodes) {
      if (value != 0) reach(then_of(e));
      if (value != 1) reach(else_of(e));
    }
  }

  void pass_free_variables_before(long index) {
    while (!frontier.empty() && frontier.begin()->first < index) descend(frontier.begin()->first, 2);
  }

  bool other_children_true(const std::pair<long, int>& literal) {
    auto level = frontier.find(literal.first);
    if (level == frontier.end()) return true;
    for (edge e : level->second) {
      const edge other = literal.second == 1 ? else_of(e) : then_of(e);
      if (evaluate_under_literals(m, other, literal_values.data(), epoch) != 1) return false;
    }
    return true;
  }

  bddpp_manager* m;
  std::vector<int>& literal_values;
  std::uintptr_t epoch;
  std::map<long, std::vector<edge>> frontier;
  std::unordered_set<edge> seen;
};

}  // namespace

edge expanded_implicant(bddpp_manager* m, edge f, edge implicant, std::vector<int>& scratch) {
  return implicant_expansion(m, scratch).expand(f, implicant);
}

}  // namespace bdd_internal
