#include "driver/minimized_outputs.h"

#include "bdd/collector.h"
#include "driver/memory_limit.h"

#include <algorithm>
#include <iostream>

minimized_outputs::minimized_outputs(bddpp_manager* exploration) : exploration(exploration), explored(exploration) {}

minimization_beyond_memory::minimization_beyond_memory(std::size_t transitions, std::size_t states,
                                                       std::uint64_t needed_bytes)
    : std::runtime_error("the minimisation does not fit in the memory bound"),
      transitions(transitions),
      states(states),
      needed_bytes(needed_bytes) {}

namespace {

// The transitions are kept in chunks of this many: the memory is looked at
// each time the kept transitions pass one more.
constexpr std::size_t transitions_between_checks = std::size_t(1) << 16;

}  // namespace

void minimized_outputs::add_state(const std::vector<FSM_transition>& transitions) {
  explored.add_state(transitions);
  if (explored.transitions() < next_memory_check) return;
  next_memory_check = explored.transitions() + transitions_between_checks;
  check_memory();
}

// What is resident already holds the kept transitions and the exploration's
// functions, which stay until the end; the refinement's lists and
// signatures come on top.
void minimized_outputs::check_memory() const {
  const std::uint64_t bound = memory_bound_in_effect();
  if (bound == 0) return;
  const std::uint64_t needed = resident_memory() + refinement_bytes(explored.transitions(), explored.states());
  if (needed > bound) throw minimization_beyond_memory(explored.transitions(), explored.states(), needed);
}

int minimized_outputs::write_to(streaming_outputs& outputs) {
  check_memory();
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
