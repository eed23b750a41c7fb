/*
 * Turns each transition into KISS2 row text appended to the caller's string. Construction looks up
 * the inputs and the output positions once; each render call then refills one output column from
 * the values after the step and passes it with the condition to the row renderer, which works on
 * the automaton's own BDD manager.
 */
#include "driver/kiss_transition_renderer.h"

#include "automaton/b_automaton.h"
#include "automaton/state_expansion.h"
#include "fsm/kiss_rows.h"

#include <string>
#include <vector>

namespace {

std::vector<FSM_input> inputs_of(b_automaton& automaton) {
  std::vector<FSM_input> inputs;
  for (int i = 0; i < automaton.nb_inputs(); ++i)
    inputs.push_back(FSM_input(static_cast<FSM_type_input>(1), automaton.nom_input(i)));
  return inputs;
}

// An output column has a '1' for each output whose value after the step
// is 1: the outputs the run's thread finds in the product it makes of them.
class kiss_transition_renderer : public transition_renderer {
 public:
  kiss_transition_renderer(b_automaton& automaton, bool irredundant)
      : rows(*automaton.manager_associe(), inputs_of(automaton), irredundant),
        output_indices(output_indices_of(automaton)),
        column(output_indices.size(), '0') {}

  void render(const bdd& condition, const std::vector<int>& values, std::string& text) override {
    // Rewrites the whole column, so nothing of the previous transition stays in it.
    for (std::size_t k = 0; k < output_indices.size(); ++k)
      column[k] = values[static_cast<std::size_t>(output_indices[k])] == 1 ? '1' : '0';
    rows.append_transition(condition, column, text);
  }
  void prepare(const std::vector<bdd>& conditions) override { rows.prepare(conditions); }
  bool help_others() override { return rows.help_others(); }

 private:
  kiss_row_renderer rows;
  // Declared before the column, whose initial length is taken from it.
  std::vector<long> output_indices;
  std::string column;
};

}  // namespace

std::unique_ptr<transition_renderer> make_kiss_transition_renderer(b_automaton& automaton, bool irredundant) {
  return std::make_unique<kiss_transition_renderer>(automaton, irredundant);
}
