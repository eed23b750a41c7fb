/*
 * Numbers the classes of a partition as they are discovered and hands out their transitions one
 * class at a time. The constructor queues the class of explored state 1 in classes_by_number; each
 * next_state call takes the next queued class, sorts its merged transitions and numbers their
 * targets, which queues the classes not met before. The sort therefore decides the numbering, and
 * the walk ends when the queue is used up.
 */
#include "fsm/minimal_automaton.h"

#include <algorithm>
#include <utility>

namespace {

// Appends the variables at 1 in the smallest input vector of f, by
// increasing index, walking its nodes: the else child whenever it is not
// the constant zero, the then child otherwise.
void append_ones_of_first_vector(const bdd& f, std::vector<std::uint32_t>& ones) {
  const bdd_node* node = f.node();
  bool complemented = f.link_type() < 0;
  while (node->var_id >= 0) {
    // A negative link type complements what lies below it, so the parity of such links along the
    // path tells whether the constant reached means zero.
    const bool else_complemented = complemented != (node->else_link_type < 0);
    const bool else_is_zero = node->else_node->var_id < 0 && else_complemented;
    if (!else_is_zero) {
      node = node->else_node;
      complemented = else_complemented;
      continue;
    }
    ones.push_back(static_cast<std::uint32_t>(node->var_id));
    node = node->then_node;
  }
}

// At the first variable where two vectors differ, the smaller has a 0.
bool smaller_vector(const std::uint32_t* f_ones, const std::uint32_t* f_end, const std::uint32_t* g_ones,
                    const std::uint32_t* g_end) {
  // Ones {1, 3} against {1, 2} differ at 3 and 2: the first vector has a 0 at variable 2, so it is
  // smaller. A list that is a prefix of the other is smaller too.
  const auto differ = std::mismatch(f_ones, f_end, g_ones, g_end);
  if (differ.second == g_end) return false;
  if (differ.first == f_end) return true;
  return *differ.first > *differ.second;
}

}  // namespace

minimal_automaton::minimal_automaton(explored_transitions& explored, const state_partition& partition)
    : explored(explored),
      partition(partition),
      class_numbers(partition.classes, 0),
      member_counts(partition.classes, 0),
      first_members(partition.classes * shown_members, 0) {
  // Explored states count from 1, which leaves 0 free to mark an unused slot in first_members.
  for (std::size_t state = 1; state < partition.class_of.size(); ++state) {
    const std::uint32_t class_number = partition.class_of[state];
    std::size_t& count = member_counts[class_number];
    if (count < shown_members) first_members[class_number * shown_members + count] = static_cast<std::uint32_t>(state);
    ++count;
  }
  if (partition.classes > 0) number_of_class(partition.class_of[1]);
}

std::uint32_t minimal_automaton::number_of_class(std::uint32_t class_number) {
  // The reference stays valid across the push_back, which grows another vector.
  std::uint32_t& number = class_numbers[class_number];
  if (number == 0) {
    classes_by_number.push_back(class_number);
    number = static_cast<std::uint32_t>(classes_by_number.size());
  }
  return number;
}

void minimal_automaton::order_by_first_vector(std::vector<class_transition>& transitions) {
  ones.clear();
  keyed.clear();
  for (const class_transition& t : transitions) {
    // Ranges are kept as offsets because ones may reallocate while later conditions are appended.
    const std::size_t first = ones.size();
    append_ones_of_first_vector(explored.function(t.condition), ones);
    keyed.push_back({first, ones.size(), t});
  }
  std::sort(keyed.begin(), keyed.end(), [&](const keyed_transition& a, const keyed_transition& b) {
    return smaller_vector(ones.data() + a.first_one, ones.data() + a.end_one, ones.data() + b.first_one,
                          ones.data() + b.end_one);
  });
  for (std::size_t i = 0; i < keyed.size(); ++i) transitions[i] = keyed[i].transition;
}

bool minimal_automaton::next_state(int& state, std::vector<class_transition>& transitions) {
  if (given == classes_by_number.size()) return false;
  const std::uint32_t class_number = classes_by_number[given++];
  state = static_cast<int>(given);
  // Every state of the class has these transitions; the first is as good
  // as any.
  merged_transitions(explored, first_members[class_number * shown_members], partition.class_of, transitions);
  order_by_first_vector(transitions);
  // Must follow the sort, since new classes get numbers in this order; next_class changes here
  // from a partition class to a state number.
  for (class_transition& t : transitions) t.next_class = number_of_class(t.next_class);
  return true;
}

merged_states minimal_automaton::members_of(int state) const {
  // States count from 1, so state 1 is entry 0; a state not yet numbered has no entry.
  const std::uint32_t class_number = classes_by_number[static_cast<std::size_t>(state) - 1];
  merged_states members;
  members.count = member_counts[class_number];
  for (std::size_t i = 0; i < std::min(members.count, shown_members); ++i)
    members.first.push_back(static_cast<int>(first_members[class_number * shown_members + i]));
  return members;
}
