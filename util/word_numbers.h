#ifndef NETFOLD_UTIL_WORD_NUMBERS_H
#define NETFOLD_UTIL_WORD_NUMBERS_H

// Numbers kept under words that are never 0, such as the addresses of
// nodes: open addressing over a power of two slots kept at most half full,
// one probe or two where a node-based map walks a bucket's chain. Only the
// slots used are cleared, so that a table serves function after function;
// the table of a very large one goes too.

#include <cstddef>
#include <cstdint>
#include <vector>

class word_numbers {
 public:
  using word = std::uintptr_t;

  /// The number put under `key`, 0 when none was.
  std::uint64_t of(word key) const {
    for (std::size_t slot = slot_of(key);; slot = (slot + 1) & mask()) {
      if (slots[slot].key == key) return slots[slot].number;
      if (slots[slot].key == 0) return 0;
    }
  }
  /// Puts `number` under `key`, which has none yet.
  void put(word key, std::uint64_t number) {
    if (2 * (used.size() + 1) > slots.size()) grow();
    std::size_t slot = slot_of(key);
    while (slots[slot].key != 0) slot = (slot + 1) & mask();
    slots[slot] = {key, number};
    used.push_back(slot);
  }
  /// Forgets every key.
  void clear() {
    constexpr std::size_t slots_kept_at_most = std::size_t(1) << 20;
    if (slots.size() > slots_kept_at_most) {
      slots.assign(first_slots, entry());
    } else {
      for (std::size_t slot : used) slots[slot] = entry();
    }
    used.clear();
  }

 private:
  struct entry {
    word key = 0;
    std::uint64_t number = 0;
  };
  static constexpr std::size_t first_slots = 256;
  std::vector<entry> slots = std::vector<entry>(first_slots);
  std::vector<std::size_t> used;

  std::size_t mask() const { return slots.size() - 1; }
  std::size_t slot_of(word key) const {
    return static_cast<std::size_t>((key >> 4) * 0x9E3779B97F4A7C15ull >> 20) & mask();
  }
  void grow() {
    std::vector<entry> old(2 * slots.size());
    old.swap(slots);
    used.clear();
    for (const entry& e : old)
      if (e.key != 0) put(e.key, e.number);
  }
};

#endif
