#include "fsm/minimal_automaton.h"

#include <algorithm>
#include <utility>

namespace {

// The variables at 1 in the smallest input vector of f, by increasing index.
std::vector<long> ones_of_first_vector(bddpp_manager& manager, bdd f) {
  std::vector<long> ones;
  const bdd zero = manager.Bdd_zero();
  while (manager.Bdd_if_index(f) >= 0) {
    const bdd low = manager.Bdd_else(f);
    if (low != zero) {
      f = low;
      continue;
    }
    ones.push_back(manager.Bdd_if_index(f));
    f = manager.Bdd_then(f);
  }
  return ones;
}

// At the first variable where two vectors differ, the smaller has a 0.
bool smaller_vector(const std::vector<long>& f_ones, const std::vector<long>& g_ones) {
  const auto differ = std::mismatch(f_ones.begin(), f_ones.end(), g_ones.begin(), g_ones.end());
  if (differ.second == g_ones.end()) return false;
  if (differ.first == f_ones.end()) return true;
  return *differ.first > *differ.second;
}

}  // namespace

minimal_automaton::minimal_automaton(explored_transitions& explored, const state_partition& partition)
    : explored(explored),
      partition(partition),
      class_numbers(partition.classes, 0),
      member_counts(partition.classes, 0),
      first_members(partition.classes * shown_members, 0) {
  for (std::size_t state = 1; state < partition.class_of.size(); ++state) {
    const std::uint32_t class_number = partition.class_of[state];
    std::size_t& count = member_counts[class_number];
    if (count < shown_members) first_members[class_number * shown_members + count] = static_cast<std::uint32_t>(state);
    ++count;
  }
  if (partition.classes > 0) number_of_class(partition.class_of[1]);
}

std::uint32_t minimal_automaton::number_of_class(std::uint32_t class_number) {
  std::uint32_t& number = class_numbers[class_number];
  if (number == 0) {
    classes_by_number.push_back(class_number);
    number = static_cast<std::uint32_t>(classes_by_number.size());
  }
  return number;
}

void minimal_automaton::order_by_first_vector(std::vector<class_transition>& transitions) {
  std::vector<std::pair<std::vector<long>, class_transition>> keyed;
  for (const class_transition& t : transitions)
    keyed.emplace_back(ones_of_first_vector(explored.manager(), explored.function(t.condition)), t);
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return smaller_vector(a.first, b.first); });
  for (std::size_t i = 0; i < keyed.size(); ++i) transitions[i] = keyed[i].second;
}

bool minimal_automaton::next_state(int& state, std::vector<class_transition>& transitions) {
  if (given == classes_by_number.size()) return false;
  const std::uint32_t class_number = classes_by_number[given++];
  state = static_cast<int>(given);
  // Every state of the class has these transitions; the first is as good
  // as any.
  merged_transitions(explored, first_members[class_number * shown_members], partition.class_of, transitions);
  order_by_first_vector(transitions);
  for (class_transition& t : transitions) t.next_class = number_of_class(t.next_class);
  return true;
}

merged_states minimal_automaton::members_of(int state) const {
  const std::uint32_t class_number = classes_by_number[static_cast<std::size_t>(state) - 1];
  merged_states members;
  members.count = member_counts[class_number];
  for (std::size_t i = 0; i < std::min(members.count, shown_members); ++i)
    members.first.push_back(static_cast<int>(first_members[class_number * shown_members + i]));
  return members;
}
