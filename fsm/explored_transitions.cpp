/*
 * Records an exploration's transitions compactly, each as a target state and two function numbers,
 * with the functions themselves held in a separate BDD manager. add_state passes conditions and
 * actions through imported, which copies a function by its serial form and lets number_of give
 * equal copies one number. The numbers therefore outlive collections in the exploration's manager.
 */
#include "fsm/explored_transitions.h"

#include <stdexcept>

explored_transitions::explored_transitions(bddpp_manager* exploration)
    : exploration(exploration),
      own(std::make_unique<bddpp_manager>(exploration)),
      own_collector(std::make_unique<bdd_collector>(own.get())),
      imported_collections(bdd_collections_of(exploration)),
      serial_forms(exploration) {}

explored_transitions::~explored_transitions() = default;

std::uint32_t explored_transitions::number_of(const bdd& f) {
  const auto found = numbers.emplace(word_of(f), static_cast<std::uint32_t>(functions.size()));
  if (found.second) functions.push_back(f);
  return found.first->second;
}

// A collection of the exploration's manager may give a freed node's address
// to another function, so the numbers by its nodes are forgotten then.
std::uint32_t explored_transitions::imported(const bdd& f) {
  const std::uint64_t collections = bdd_collections_of(exploration);
  if (collections != imported_collections) {
    imported_numbers.clear();
    imported_collections = collections;
  }
  const auto known = imported_numbers.find(word_of(f));
  if (known != imported_numbers.end()) return known->second;
  serial_bytes.clear();
  serial_forms.append(f, serial_bytes);
  std::size_t position = 0;
  bdd copy;
  if (!Bdd_read_serial_form(own.get(), serial_bytes, position, copy))
    throw std::logic_error("a function could not be copied into the minimisation's manager");
  // A function copied again after the memo was cleared meets its earlier copy here and gets the
  // same number.
  const std::uint32_t number = number_of(copy);
  imported_numbers.emplace(word_of(f), number);
  return number;
}

void explored_transitions::add_state(const std::vector<FSM_transition>& transitions) {
  for (const FSM_transition& t : transitions) {
    // Earlier chunks stay in place as the record grows; with a mask of 3, new ones would open at
    // transitions 0, 4 and 8.
    if ((recorded & chunk_mask) == 0) chunks.push_back(std::make_unique<transition[]>(chunk_mask + 1));
    chunks.back()[recorded & chunk_mask] = {static_cast<std::uint32_t>(t.post_state), imported(t.expression_trans),
                                            imported(t.actions)};
    ++recorded;
  }
  // Where this state ends the next begins, so a state without transitions still adds an entry.
  state_starts.push_back(recorded);
}

void explored_transitions::reclaim_when_due() {
  if (!own_collector->due()) return;
  // `numbers` finds functions by node, so all of them must survive the collection for its entries
  // to stay valid.
  for (const bdd& f : functions) own_collector->keep(f);
  own_collector->collect();
}
