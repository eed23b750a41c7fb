#include "driver/minimized_outputs.h"

#include "bdd/collector.h"

#include <algorithm>
#include <iostream>

minimized_outputs::minimized_outputs(bddpp_manager* exploration) : exploration(exploration), explored(exploration) {}

void minimized_outputs::add_state(const std::vector<FSM_transition>& transitions) { explored.add_state(transitions); }

int minimized_outputs::write_to(streaming_outputs& outputs) {
  partition = equivalent_states(explored);
  std::cout << "MINIMIZATION TERMINATED ... " << partition.classes << " states for " << explored.states()
            << " explored" << std::endl;
  minimal = std::make_unique<minimal_automaton>(explored, partition);
  bddpp_manager* own = &explored.manager();
  std::vector<class_transition> merged;
  std::vector<FSM_transition> transitions;
  int states_number = 0;
  int state = 0;
  bdd_collector written_collector(exploration);
  while (minimal->next_state(state, merged)) {
    transitions.clear();
    for (const class_transition& t : merged) {
      const int next = static_cast<int>(t.next_class);
      transitions.emplace_back(exploration, state, next,
                               Bdd_isomorphe(exploration, own, explored.function(t.condition)),
                               Bdd_isomorphe(exploration, own, explored.function(t.outputs)));
      states_number = std::max({states_number, state + 1, next + 1});
    }
    outputs.add_state(state, transitions);
    // The writers hold no function from one state to the next; what this
    // state's conditions made in the exploration's manager goes.
    transitions.clear();
    if (written_collector.due()) written_collector.collect();
  }
  return states_number;
}
