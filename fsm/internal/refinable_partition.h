#ifndef NETFOLD_FSM_INTERNAL_REFINABLE_PARTITION_H
#define NETFOLD_FSM_INTERNAL_REFINABLE_PARTITION_H

// The classes of states numbered from 1 as ranges of one array of states,
// so that a class splits by moving its leaving states to its end. Each
// array holds 32-bit numbers: the refinement of a million states walks
// them all in every round.

#include <cstddef>
#include <cstdint>
#include <vector>

class refinable_partition {
 public:
  using word = std::uint32_t;

  /// One class of `states` states.
  explicit refinable_partition(std::size_t states);

  std::size_t size_of(word class_number) const { return ranges[class_number].end - ranges[class_number].first; }
  word classes() const { return static_cast<word>(ranges.size()); }
  /// The first state of a class for which `pick` holds, there being one.
  template <typename predicate>
  word first_member_where(word class_number, predicate pick) const {
    std::size_t i = ranges[class_number].first;
    while (!pick(elements[i])) ++i;
    return elements[i];
  }

  /// A new class for `count` states of class `from`, which must each be
  /// moved into it by move_to() before the class is used otherwise; `from`
  /// no longer counts them from now on.
  word split_off(word from, std::size_t count);
  /// Moves `state` into class `to`, made by split_off() from its class.
  void move_to(word state, word to);

  /// The class of each state by its number, entry 0 unused.
  std::vector<word> class_of;

 private:
  std::vector<word> elements;
  std::vector<word> positions;
  // Where each class's states are in `elements`, side by side since they
  // are read together. Until its states are all moved in, the end of a
  // class made by split_off() is where the next one goes.
  struct range {
    word first, end;
  };
  std::vector<range> ranges;
};

#endif
