#ifndef NETFOLD_FSM_INTERNAL_SIGNATURE_GROUPS_H
#define NETFOLD_FSM_INTERNAL_SIGNATURE_GROUPS_H

// The states looked at in one round of partition refinement, gathered into
// groups of one class and one signature by a hash table keyed by (class,
// signature hash). Groups are numbered in the order their first state is
// added, and the classes in the order their first group is made, so that
// the groups do not depend on the hashes' values and a round splits the
// same way from run to run.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

class signature_groups {
 public:
  using word = std::uint32_t;
  static constexpr word none = static_cast<word>(-1);

  struct group {
    std::uint64_t hash;
    word class_number;
    word size;
    /// The number of the signature of its first state.
    word signature;
    /// The group of the same class made before it, or none.
    word previous_of_class;
  };

  /// Forgets every group, for a round that adds at most `states` states.
  void clear(std::size_t states);

  /// The group of the state whose signature is numbered `signature`, of
  /// hash `hash`, in class `class_number`, made when new; its size grows by
  /// one. equal(a, b) says whether the signatures numbered a and b, whose
  /// hashes are equal, are equal.
  template <typename equality>
  word add(word class_number, std::uint64_t hash, std::size_t signature, equality equal) {
    std::size_t slot = first_slot(class_number, hash);
    for (; slots[slot] != 0; slot = (slot + 1) & mask) {
      const word found = matching(slots[slot], class_number, hash, signature, equal);
      if (found == none) continue;
      ++groups[found].size;
      return found;
    }
    ++used;
    assert(used * 2 <= slots.size());
    slots[slot] = slot_value(hash, made(class_number, hash, signature));
    return static_cast<word>(groups.size() - 1);
  }

  /// Has the slot of (class_number, hash) read into the cache, for a call
  /// of add() a few states later: the table is too large for the cache,
  /// and the states' classes come in no order.
  void prefetch(word class_number, std::uint64_t hash) const {
    __builtin_prefetch(&slots[first_slot(class_number, hash)]);
  }

  const group& operator[](word number) const { return groups[number]; }
  word size() const { return static_cast<word>(groups.size()); }
  /// The classes that have a group, in the order of their first group.
  const std::vector<word>& classes() const { return touched_classes; }
  /// The last group made in class `class_number`, which has one.
  word last_of_class(word class_number) const { return last_group_of_class[class_number]; }

 private:
  // A slot holds the high half of the hash and the group number plus one,
  // 0 when empty: most slots that do not match are passed by their hash
  // without reading the group.
  static std::uint64_t slot_value(std::uint64_t hash, word group_number) {
    return (hash & 0xffffffff00000000u) | (std::uint64_t(group_number) + 1);
  }
  std::size_t first_slot(word class_number, std::uint64_t hash) const {
    // The hash is a product, whose low bits depend on its factors' low
    // bits only: mixed with the class before its low bits pick the slot.
    std::uint64_t key = hash ^ (std::uint64_t(class_number) * 0x9e3779b97f4a7c15u);
    key ^= key >> 33;
    key *= 0xc4ceb9fe1a85ec53u;
    key ^= key >> 29;
    return static_cast<std::size_t>(key) & mask;
  }
  word made(word class_number, std::uint64_t hash, std::size_t signature);

  template <typename equality>
  word matching(std::uint64_t slot, word class_number, std::uint64_t hash, std::size_t signature,
                equality equal) const {
    if ((slot ^ hash) >> 32 != 0) return none;
    const word number = static_cast<word>(slot & 0xffffffffu) - 1;
    const group& candidate = groups[number];
    if (candidate.hash != hash || candidate.class_number != class_number) return none;
    if (!equal(std::size_t(candidate.signature), signature)) return none;
    return number;
  }

  std::vector<std::uint64_t> slots;
  std::size_t mask = 0;
  // The slots filled, for the debug builds' check of the bound given to clear().
  std::size_t used = 0;
  std::vector<group> groups;
  std::vector<word> touched_classes;
  // By class: the round in which it last had a group, and that group.
  std::vector<std::uint32_t> round_of_class;
  std::vector<word> last_group_of_class;
  std::uint32_t round = 0;
};

#endif
