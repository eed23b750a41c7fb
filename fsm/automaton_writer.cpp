/*
 * Drives an automaton already held whole in memory through the incremental writer interface. The
 * description is taken from it first, since writers are constructed from one. All transitions then
 * go over in a single call, followed by the decision trees if the writer needs them, and the
 * totals come last, with the call that produces the output.
 */
#include "fsm/automaton_writer.h"

#include <ostream>
#include <sstream>
#include <vector>

namespace {

class memory_spool : public spool {
 public:
  std::ostream& stream() override { return text; }
  void copy_to(std::ostream& os) override { os << text.str(); }

 private:
  std::ostringstream text;
};

// The transitions of `fsm` in the order the writer asks for.
std::vector<const FSM_transition*> transition_order(const FSM& fsm, bool initial_state_first) {
  std::vector<const FSM_transition*> order;
  // Without the flag this pass takes everything. With it, two passes keep number order within each
  // group: pre-states 0, 1, 2, 1 with initial state 1 give positions 1, 3, 0, 2.
  for (int t = 0; t < fsm.transitions_number; ++t)
    if (!initial_state_first || fsm.transitions[t].pre_state == fsm.initial_state)
      order.push_back(&fsm.transitions[t]);
  if (!initial_state_first) return order;
  for (int t = 0; t < fsm.transitions_number; ++t)
    if (fsm.transitions[t].pre_state != fsm.initial_state) order.push_back(&fsm.transitions[t]);
  return order;
}

}  // namespace

std::unique_ptr<spool> make_memory_spool() { return std::make_unique<memory_spool>(); }

automaton_description description_of(const FSM& fsm) {
  automaton_description description;
  description.manager = fsm.manager;
  description.name = fsm.name;
  description.inputs.assign(fsm.inputs, fsm.inputs + fsm.inputs_number);
  description.outputs.assign(fsm.actions, fsm.actions + fsm.actions_number);
  description.initial_state = fsm.initial_state;
  description.final_state = fsm.final_state;
  description.irredundant_conditions = fsm.irredundant_conditions;
  description.warn_empty_actions = fsm.warn_empty_actions;
  return description;
}

void write_whole_automaton(const FSM& fsm, automaton_writer& writer, std::ostream& os) {
  // The writer takes a contiguous array, so the ordered pointers are copied out into one.
  std::vector<FSM_transition> transitions;
  for (const FSM_transition* transition : transition_order(fsm, writer.initial_state_first()))
    transitions.push_back(*transition);
  writer.add_transitions(transitions.data(), transitions.size());
  if (writer.needs_decision_trees()) {
    BTree<FSM_dec_node>** trees = fsm.built_decision_trees();
    for (int s = 0; s < fsm.states_number; ++s) writer.add_state_tree(s, *trees[s]);
  }
  automaton_totals totals;
  totals.states_number = fsm.states_number;
  totals.variables_number = fsm.variables_number;
  // Only a pointer is passed, so the table must stay alive until finish returns.
  totals.registers = &fsm.state_register_table();
  writer.finish(totals, os);
}
