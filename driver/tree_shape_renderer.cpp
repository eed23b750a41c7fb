/*
 * Turns a state's conditions into decision tree shape bytes by forwarding to a builder made on the
 * automaton's own manager.
 */
#include "driver/tree_shape_renderer.h"

#include "automaton/b_automaton.h"
#include "fsm/automaton_writer.h"

namespace {

class tree_shape_renderer : public state_renderer {
 public:
  explicit tree_shape_renderer(b_automaton& automaton) : trees(automaton.manager_associe()) {}

  void render(const std::vector<bdd>& conditions, std::string& bytes) override {
    trees.append_shape_bytes(conditions, bytes);
  }

  void keep(bdd_collector& kept) override { trees.keep(kept); }

 private:
  // Lives as long as the renderer, so keep acts on the same builder that earlier render calls
  // used.
  decision_tree_builder trees;
};

}  // namespace

std::unique_ptr<state_renderer> make_tree_shape_renderer(b_automaton& automaton) {
  return std::make_unique<tree_shape_renderer>(automaton);
}
