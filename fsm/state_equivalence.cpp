#include "fsm/state_equivalence.h"

#include "fsm/internal/signature_groups.h"
#include "fsm/weighted_count.h"

#include <algorithm>
#include <deque>
#include <numeric>

namespace {

// The union of the conditions of merged[first .. end), by pairs: the
// partial unions stay small, where adding one condition at a time to a
// growing union rebuilds it every time.
bdd union_of(bddpp_manager& manager, const explored_transitions& explored, const std::vector<class_transition>& merged,
             std::size_t first, std::size_t end) {
  thread_local std::vector<bdd> parts;
  parts.clear();
  for (std::size_t i = first; i < end; ++i) parts.push_back(explored.function(merged[i].condition));
  while (parts.size() > 1) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) parts[kept++] = manager.Bdd_or(parts[i], parts[i + 1]);
    if (parts.size() % 2 == 1) parts[kept++] = parts.back();
    parts.resize(kept);
  }
  return parts[0];
}

}  // namespace

void merged_transitions(explored_transitions& explored, std::size_t state,
                        const std::vector<std::uint32_t>& class_of, std::vector<class_transition>& merged) {
  merged.clear();
  for (std::size_t number = explored.first_of(state); number < explored.end_of(state); ++number) {
    const explored_transitions::transition& t = explored.at(number);
    merged.push_back({class_of[t.next], t.outputs, t.condition});
  }
  std::sort(merged.begin(), merged.end(), [](const class_transition& a, const class_transition& b) {
    if (a.outputs != b.outputs) return a.outputs < b.outputs;
    if (a.next_class != b.next_class) return a.next_class < b.next_class;
    return a.condition < b.condition;
  });
  // Only the whole union of a group is numbered: the partial ones would
  // fill the table of numbers for nothing.
  bddpp_manager& manager = explored.manager();
  std::size_t kept = 0;
  for (std::size_t first = 0, end = 0; first < merged.size(); first = end) {
    end = first + 1;
    while (end < merged.size() && merged[end].outputs == merged[first].outputs &&
           merged[end].next_class == merged[first].next_class)
      ++end;
    class_transition group = merged[first];
    if (end - first > 1) group.condition = explored.number_of(union_of(manager, explored, merged, first, end));
    merged[kept++] = group;
  }
  merged.resize(kept);
}

namespace {

using word = std::uint32_t;

// The states that lead to each state, each state's list once per
// transition.
struct predecessor_lists {
  explicit predecessor_lists(const explored_transitions& explored) : starts(explored.states() + 2, 0) {
    const std::size_t states = explored.states();
    for (std::size_t number = 0; number < explored.transitions(); ++number) ++starts[explored.at(number).next + 1];
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    predecessors.resize(explored.transitions());
    std::vector<std::size_t> filled(starts.begin(), starts.end() - 1);
    for (std::size_t state = 1; state <= states; ++state)
      for (std::size_t number = explored.first_of(state); number < explored.end_of(state); ++number)
        predecessors[filled[explored.at(number).next]++] = static_cast<word>(state);
  }
  std::vector<std::size_t> starts;
  std::vector<word> predecessors;
};

// The class of each state and the size of each class. A round moves the
// states of a leaving group one at a time: the group's class is made with
// its size first, so that the sizes stay those of the round's start for
// the classes the round has yet to split.
class refinable_partition {
 public:
  explicit refinable_partition(std::size_t states) : class_of(states + 1, 0) {
    if (states > 0) sizes.push_back(static_cast<word>(states));
  }

  std::size_t size_of(word class_number) const { return sizes[class_number]; }
  word classes() const { return static_cast<word>(sizes.size()); }
  /// A new class for `count` states of class `from`, each to be moved into
  /// it by move_to().
  word split_off(word from, std::size_t count) {
    sizes[from] -= static_cast<word>(count);
    sizes.push_back(static_cast<word>(count));
    return static_cast<word>(sizes.size() - 1);
  }
  void move_to(word state, word to) { class_of[state] = to; }

  /// The class of each state by its number, entry 0 unused.
  std::vector<word> class_of;

 private:
  std::vector<word> sizes;
};

// The transitions of a state merged per (outputs, class of the next state)
// as for its exact signature, with the weighted count of each union in place
// of the union: the sum of the counts of its disjoint conditions.
struct weighted_transition {
  word outputs;
  word next_class;
  std::uint64_t count;
};

void weighted_transitions(const explored_transitions& explored, std::size_t state, const std::vector<word>& class_of,
                          const std::vector<std::uint64_t>& condition_counts, std::vector<weighted_transition>& merged) {
  merged.clear();
  for (std::size_t number = explored.first_of(state); number < explored.end_of(state); ++number) {
    const explored_transitions::transition& t = explored.at(number);
    merged.push_back({t.outputs, class_of[t.next], condition_counts[t.condition]});
  }
  std::sort(merged.begin(), merged.end(), [](const weighted_transition& a, const weighted_transition& b) {
    if (a.outputs != b.outputs) return a.outputs < b.outputs;
    return a.next_class < b.next_class;
  });
  std::size_t kept = 0;
  for (const weighted_transition& t : merged) {
    if (kept > 0 && merged[kept - 1].outputs == t.outputs && merged[kept - 1].next_class == t.next_class) {
      merged[kept - 1].count = weighted_count::sum(merged[kept - 1].count, t.count);
      continue;
    }
    merged[kept++] = t;
  }
  merged.resize(kept);
}

// The weighted count of every condition, by its number.
std::vector<std::uint64_t> condition_counts_of(const explored_transitions& explored,
                                               const std::vector<std::uint64_t>& variable_weights) {
  weighted_count::counter counter(variable_weights);
  std::vector<std::uint64_t> counts;
  std::vector<bool> counted;
  for (std::size_t number = 0; number < explored.transitions(); ++number) {
    const std::uint32_t condition = explored.at(number).condition;
    if (condition >= counted.size()) counted.resize(condition + 1, false), counts.resize(condition + 1, 0);
    if (counted[condition]) continue;
    counts[condition] = counter.of(explored.function(condition));
    counted[condition] = true;
  }
  return counts;
}

// How the states are compared in a round: by the weighted counts of their
// merged conditions, which build no BDD, or by the merged conditions
// themselves.
enum class signature_kind { weighted, exact };

// The signatures of the states looked at in one round, side by side.
class signatures {
 public:
  signatures(explored_transitions& explored, const std::vector<std::uint64_t>& variable_weights)
      : explored(explored), condition_counts(condition_counts_of(explored, variable_weights)) {}

  void clear() {
    words.clear();
    starts.assign(1, 0);
    hashes.clear();
  }
  /// Adds the signature of `state` and returns its number. A weighted
  /// signature is kept as its hash alone: states whose signatures differ
  /// but whose hashes are equal stay together in these rounds, as states
  /// whose counts are equal do, and the exact rounds split them.
  std::size_t add(word state, const std::vector<word>& class_of, signature_kind kind) {
    std::uint64_t hash = 0x9e3779b97f4a7c15u;
    const auto mix = [&hash](std::uint64_t value) { hash = (hash ^ value) * 0xff51afd7ed558ccdu; };
    if (kind == signature_kind::weighted) {
      weighted_transitions(explored, state, class_of, condition_counts, weighted);
      for (const weighted_transition& t : weighted) {
        mix(t.outputs);
        mix(t.next_class);
        mix(t.count);
      }
    } else {
      explored.reclaim_when_due();
      merged_transitions(explored, state, class_of, merged);
      for (const class_transition& t : merged)
        for (word w : {t.outputs, t.next_class, t.condition}) {
          words.push_back(w);
          mix(w);
        }
    }
    starts.push_back(words.size());
    hashes.push_back(hash);
    return starts.size() - 2;
  }
  bool equal(std::size_t a, std::size_t b) const {
    if (hashes[a] != hashes[b]) return false;
    if (starts[a] == starts[a + 1] && starts[b] == starts[b + 1]) return true;
    return std::equal(words.begin() + starts[a], words.begin() + starts[a + 1], words.begin() + starts[b],
                      words.begin() + starts[b + 1]);
  }
  std::uint64_t hash_of(std::size_t number) const { return hashes[number]; }

 private:
  explored_transitions& explored;
  // The weighted count of each condition, by its number.
  std::vector<std::uint64_t> condition_counts;
  std::vector<class_transition> merged;
  std::vector<weighted_transition> weighted;
  // The exact signatures' words, in blocks that never move: a round's words
  // grow to as many as three per transition, which an array that doubles
  // would hold twice while growing.
  std::deque<word> words;
  std::vector<std::size_t> starts{0};
  std::vector<std::uint64_t> hashes;
};

class refinement {
 public:
  refinement(explored_transitions& explored, const std::vector<std::uint64_t>& variable_weights)
      : explored(explored),
        predecessors(explored),
        partition(explored.states()),
        next_look(explored.states() + 1, 0),
        computed(explored, variable_weights) {
    look_at_every_state();
  }

  /// Compares the states by `kind` of signature from the next round on.
  void compare_by(signature_kind kind) { compared_by = kind; }
  /// Has every state looked at in the next round, as when the states of a
  /// class may have different signatures already.
  void look_at_every_state() {
    to_look_at.clear();
    for (std::size_t state = 1; state <= explored.states(); ++state) to_look_at.push_back(static_cast<word>(state));
  }

  /// One round; false when it split nothing.
  bool split_classes() {
    ++round;
    if (to_look_at.empty()) return false;
    group_looked_at_states();
    // Every signature is taken before any class splits: they are of the
    // partition the round started from.
    const bool split = choose_new_classes();
    move_and_mark_predecessors();
    // The states to look at next are taken in number order, which keeps
    // the walks over their transitions in the order they were recorded.
    to_look_at.clear();
    for (word state = 1; state < next_look.size(); ++state)
      if (next_look[state] == round + 1) to_look_at.push_back(state);
    return split;
  }

  state_partition result() {
    state_partition done;
    done.class_of = std::move(partition.class_of);
    done.classes = partition.classes();
    done.rounds = static_cast<int>(round);
    return done;
  }

 private:
  static constexpr word none = signature_groups::none;

  // Weighted signatures are kept as their hashes alone, which the groups
  // compare themselves.
  bool equal_signatures(std::size_t a, std::size_t b) const {
    return compared_by == signature_kind::weighted || computed.equal(a, b);
  }

  // The group of (class, signature) of each state looked at, a state
  // alone in its class aside: it has nothing to be told apart from. The
  // signatures are all taken first, so that the table's slot of each can
  // be fetched a few states ahead of its use.
  void group_looked_at_states() {
    computed.clear();
    signed_states.clear();
    for (word state : to_look_at) {
      if (partition.size_of(partition.class_of[state]) < 2) continue;
      computed.add(state, partition.class_of, compared_by);
      signed_states.push_back(state);
    }
    constexpr std::size_t ahead = 16;
    groups.clear(signed_states.size());
    group_of_signed.resize(signed_states.size());
    const auto equal = [this](std::size_t a, std::size_t b) { return equal_signatures(a, b); };
    for (std::size_t i = 0; i < signed_states.size(); ++i) {
      if (i + ahead < signed_states.size())
        groups.prefetch(partition.class_of[signed_states[i + ahead]], computed.hash_of(i + ahead));
      group_of_signed[i] = groups.add(partition.class_of[signed_states[i]], computed.hash_of(i), i, equal);
    }
  }

  // A new class for each group that leaves its class, by class in the
  // order of their first group, a class's groups from the last made;
  // whether there is one.
  bool choose_new_classes() {
    new_class_of_group.assign(groups.size(), none);
    bool split = false;
    for (word class_number : groups.classes()) {
      const word staying = staying_group(class_number);
      for (word g = groups.last_of_class(class_number); g != none; g = groups[g].previous_of_class) {
        if (g == staying) continue;
        new_class_of_group[g] = partition.split_off(class_number, groups[g].size);
        split = true;
      }
    }
    return split;
  }

  // The group that keeps the class when all its states were looked at:
  // the largest (the first made of the largest), so that the fewest
  // states change class and have their predecessors looked at. Otherwise the states not looked at
  // keep it and every group leaves: a state is looked at because one of
  // its next states moved to a class the previous round made, where the
  // next states of a state not looked at are all in older classes, so
  // that no group has their signature.
  word staying_group(word class_number) const {
    std::size_t looked_at_count = 0;
    word largest = none;
    for (word g = groups.last_of_class(class_number); g != none; g = groups[g].previous_of_class) {
      looked_at_count += groups[g].size;
      if (largest == none || groups[g].size >= groups[largest].size) largest = g;
    }
    return looked_at_count == partition.size_of(class_number) ? largest : none;
  }

  // Moves the states of the leaving groups, and has the states that lead
  // to them looked at in the next round.
  void move_and_mark_predecessors() {
    for (std::size_t i = 0; i < signed_states.size(); ++i) {
      const word to = new_class_of_group[group_of_signed[i]];
      if (to == none) continue;
      const word state = signed_states[i];
      partition.move_to(state, to);
      for (std::size_t p = predecessors.starts[state]; p < predecessors.starts[state + 1]; ++p)
        next_look[predecessors.predecessors[p]] = round + 1;
    }
  }

  explored_transitions& explored;
  predecessor_lists predecessors;
  refinable_partition partition;
  // The last round in which each state was to be looked at, not counting
  // the rounds that look at every state.
  std::vector<std::uint32_t> next_look;
  std::uint32_t round = 0;
  std::vector<word> to_look_at;
  signatures computed;
  signature_kind compared_by = signature_kind::weighted;
  // The states given a signature this round, and the group of each.
  std::vector<word> signed_states;
  std::vector<word> group_of_signed;
  signature_groups groups;
  // The class each group moves to, none for the group that stays.
  std::vector<word> new_class_of_group;
};

}  // namespace

state_partition equivalent_states(explored_transitions& explored) {
  return equivalent_states(explored, weighted_count::fixed_weights(explored.manager().nb_vars));
}

// The weighted counts split the states first: states with different counts
// differ, so the classes they leave hold every class of equivalent states
// whole. Comparing the merged conditions themselves then splits whatever
// the counts could not tell apart, from classes that are by then almost
// always the final ones, whose merged groups are small.
state_partition equivalent_states(explored_transitions& explored, const std::vector<std::uint64_t>& variable_weights) {
  refinement refined(explored, variable_weights);
  while (refined.split_classes()) {
  }
  refined.compare_by(signature_kind::exact);
  refined.look_at_every_state();
  while (refined.split_classes()) {
  }
  return refined.result();
}
