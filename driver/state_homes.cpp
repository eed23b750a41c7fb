#include "driver/state_homes.h"

#include <algorithm>
#include <utility>

std::size_t state_homes::home_of(std::size_t kind, std::size_t workers) {
  if (workers != states_of_home.size()) {
    deal_kinds_again(std::max<std::size_t>(workers, 1));
  } else if (states_homed == next_deal) {
    if (unbalanced()) deal_kinds_again(workers);
    next_deal *= 2;
  }
  ++states_homed;
  auto found = kinds.find(kind);
  if (found == kinds.end()) found = kinds.emplace(kind, kind_place{least_loaded_home(), 0}).first;
  ++found->second.states;
  ++states_of_home[found->second.home];
  return found->second.home;
}

// A worker a quarter above its share: the others wait for it, or take its
// batches and learn its kinds again.
bool state_homes::unbalanced() const {
  const std::size_t most = *std::max_element(states_of_home.begin(), states_of_home.end());
  return 4 * most * states_of_home.size() > 5 * states_homed;
}

std::size_t state_homes::least_loaded_home() const {
  return static_cast<std::size_t>(std::min_element(states_of_home.begin(), states_of_home.end()) -
                                  states_of_home.begin());
}

void state_homes::deal_kinds_again(std::size_t workers) {
  states_of_home.assign(workers, 0);
  std::vector<std::pair<std::size_t, kind_place*>> largest_first;
  for (auto& known : kinds) largest_first.emplace_back(known.first, &known.second);
  // Ties go by kind, so that the deal does not depend on the order of the
  // hash table.
  std::sort(largest_first.begin(), largest_first.end(), [](const auto& a, const auto& b) {
    return a.second->states != b.second->states ? a.second->states > b.second->states : a.first < b.first;
  });
  for (auto& [kind, place] : largest_first) {
    static_cast<void>(kind);
    place->home = least_loaded_home();
    states_of_home[place->home] += place->states;
  }
}
