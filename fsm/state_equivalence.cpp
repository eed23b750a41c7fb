#include "fsm/state_equivalence.h"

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

// The classes as ranges of one array of states, so that a class splits by
// moving its leaving states to its end.
class refinable_partition {
 public:
  explicit refinable_partition(std::size_t states)
      : class_of(states + 1, 0), elements(states), positions(states + 1, 0), firsts{0}, ends{states} {
    std::iota(elements.begin(), elements.end(), 1);
    for (std::size_t i = 0; i < states; ++i) positions[i + 1] = i;
    if (states == 0) firsts.clear(), ends.clear();
  }

  std::size_t size_of(word class_number) const { return ends[class_number] - firsts[class_number]; }
  word classes() const { return static_cast<word>(firsts.size()); }
  /// The first state of a class for which `pick` holds, there being one.
  template <typename predicate>
  word first_member_where(word class_number, predicate pick) const {
    std::size_t i = firsts[class_number];
    while (!pick(elements[i])) ++i;
    return elements[i];
  }
  /// Moves `states`, all of class `from`, to a new class.
  void move_to_new_class(word from, const word* states, std::size_t count) {
    const word made = classes();
    firsts.push_back(ends[from] - count);
    ends.push_back(ends[from]);
    for (std::size_t i = 0; i < count; ++i) {
      const word state = states[i];
      const std::size_t last = --ends[from];
      const word swapped = elements[last];
      std::swap(elements[positions[state]], elements[last]);
      positions[swapped] = positions[state];
      positions[state] = last;
      class_of[state] = made;
    }
  }

  std::vector<word> class_of;

 private:
  std::vector<word> elements;
  std::vector<std::size_t> positions;
  std::vector<std::size_t> firsts;
  std::vector<std::size_t> ends;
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
  /// An order of the signatures, the same from run to run.
  bool less(std::size_t a, std::size_t b) const {
    if (hashes[a] != hashes[b]) return hashes[a] < hashes[b];
    return std::lexicographical_compare(words.begin() + starts[a], words.begin() + starts[a + 1],
                                        words.begin() + starts[b], words.begin() + starts[b + 1]);
  }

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
        looked_at(explored.states() + 1, 0),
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
    computed.clear();
    std::vector<looked> states;
    // A state alone in its class has nothing to be told apart from.
    for (word state : to_look_at) {
      looked_at[state] = round;
      const word class_number = partition.class_of[state];
      if (partition.size_of(class_number) > 1) {
        const std::size_t signature = computed.add(state, partition.class_of, compared_by);
        states.push_back({state, class_number, signature, computed.hash_of(signature)});
      }
    }
    order_by_class_and_signature(states);
    // Every signature is taken before any class splits: they are of the
    // partition the round started from.
    struct class_run {
      std::size_t first, end, staying;
    };
    std::vector<class_run> runs;
    for (std::size_t first = 0, end = 0; first < states.size(); first = end) {
      const word class_number = states[first].class_number;
      end = first;
      while (end < states.size() && states[end].class_number == class_number) ++end;
      runs.push_back({first, end, computed_signature_of_the_others(class_number, end - first)});
    }
    std::vector<word> changed, group;
    for (const class_run& run : runs) {
      const word class_number = states[run.first].class_number;
      const std::size_t staying_group = run.staying == no_signature ? largest_group(states, run.first, run.end) : no_signature;
      for (std::size_t g = run.first, g_end; g < run.end; g = g_end) {
        g_end = group_end(states, g, run.end);
        // The states not looked at keep the class; when all were, the
        // largest group does, so that a state changes class at most
        // log2(states) times.
        const bool stays = run.staying == no_signature ? g == staying_group
                                                       : computed.equal(states[g].signature, run.staying);
        if (stays) continue;
        group.clear();
        for (std::size_t i = g; i < g_end; ++i) group.push_back(states[i].state);
        partition.move_to_new_class(class_number, group.data(), group.size());
        changed.insert(changed.end(), group.begin(), group.end());
      }
    }
    // The states to look at next are taken in number order, which keeps
    // the walks over their transitions in the order they were recorded.
    for (word state : changed)
      for (std::size_t p = predecessors.starts[state]; p < predecessors.starts[state + 1]; ++p)
        looked_at[predecessors.predecessors[p]] = round + 1;
    to_look_at.clear();
    for (word state = 1; state < looked_at.size(); ++state)
      if (looked_at[state] == round + 1) to_look_at.push_back(state);
    return !changed.empty();
  }

  state_partition result() {
    state_partition done;
    done.class_of = std::move(partition.class_of);
    done.classes = partition.classes();
    done.rounds = static_cast<int>(round);
    return done;
  }

 private:
  static constexpr std::size_t no_signature = static_cast<std::size_t>(-1);

  struct looked {
    word state;
    word class_number;
    std::size_t signature;
    // The signature's hash, beside it so that the sort reads no other array.
    std::uint64_t hash;
  };

  // By class, then signature, then state: the states of equal signatures
  // side by side, in an order that is the same from run to run. Equal
  // hashes are almost always equal signatures, which are only compared
  // when a run of equal hashes holds two that differ.
  void order_by_class_and_signature(std::vector<looked>& states) const {
    std::sort(states.begin(), states.end(), [&](const looked& a, const looked& b) {
      if (a.class_number != b.class_number) return a.class_number < b.class_number;
      if (a.hash != b.hash) return a.hash < b.hash;
      return a.state < b.state;
    });
    for (std::size_t first = 0, end = 0; first < states.size(); first = end) {
      end = first + 1;
      bool all_equal = true;
      while (end < states.size() && states[end].class_number == states[first].class_number &&
             states[end].hash == states[first].hash)
        all_equal &= computed.equal(states[first].signature, states[end++].signature);
      if (all_equal) continue;
      std::sort(states.begin() + first, states.begin() + end, [&](const looked& a, const looked& b) {
        if (!computed.equal(a.signature, b.signature)) return computed.less(a.signature, b.signature);
        return a.state < b.state;
      });
    }
  }

  // The end of the group of equal signatures that starts at `first`.
  std::size_t group_end(const std::vector<looked>& states, std::size_t first, std::size_t end) const {
    std::size_t g_end = first + 1;
    while (g_end < end && computed.equal(states[first].signature, states[g_end].signature)) ++g_end;
    return g_end;
  }

  // The start of the largest group of equal signatures, the first of them.
  std::size_t largest_group(const std::vector<looked>& states, std::size_t first, std::size_t end) const {
    std::size_t largest = first, largest_size = 0;
    for (std::size_t g = first, g_end; g < end; g = g_end) {
      g_end = group_end(states, g, end);
      if (g_end - g > largest_size) largest = g, largest_size = g_end - g;
    }
    return largest;
  }

  // The signature of the states of the class not looked at this round,
  // which is that of the previous round: the class's own, since none of
  // their next states changed class. no_signature when all were looked at.
  std::size_t computed_signature_of_the_others(word class_number, std::size_t looked_at_count) {
    if (looked_at_count == partition.size_of(class_number)) return no_signature;
    const word other =
        partition.first_member_where(class_number, [&](word state) { return looked_at[state] != round; });
    return computed.add(other, partition.class_of, compared_by);
  }

  explored_transitions& explored;
  predecessor_lists predecessors;
  refinable_partition partition;
  // The round in which each state was last looked at, or is to be.
  std::vector<std::uint32_t> looked_at;
  std::uint32_t round = 0;
  std::vector<word> to_look_at;
  signatures computed;
  signature_kind compared_by = signature_kind::weighted;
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
