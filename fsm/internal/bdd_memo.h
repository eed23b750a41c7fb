#ifndef NETFOLD_FSM_INTERNAL_BDD_MEMO_H
#define NETFOLD_FSM_INTERNAL_BDD_MEMO_H

// The writers print the same few conditions and output products on tens of
// thousands of transitions and tree leaves; a memo computes the text of each
// function once per print. A writer fed while the exploration runs sees the
// manager collect its nodes: a node then no longer names the same function,
// and the memo starts afresh.

#include "bdd/bddpp.h"
#include "bdd/collector.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

/// Values computed from a BDD, keyed by the handle: equal handles of one
/// manager denote equal functions. Empty handles are never stored, since
/// what is computed from them may report the fault each time. A value stays
/// where it is until the memo starts afresh.
template <typename Value>
class bdd_memo {
 public:
  /// The value of `compute(f)`, computed on the first request for f.
  template <typename Compute>
  const Value& get(const bdd& f, Compute compute) {
    if (f.node() == nullptr) {
      uncached_ = compute(f);
      return uncached_;
    }
    forget_collected(f.manager_ref());
    const std::uintptr_t key = key_of(f);
    const std::size_t found = slot_of(key);
    if (slots_[found].key == key) return values_[slots_[found].index];
    Value value = compute(f);
    // The computation may have asked the memo for other functions.
    if (2 * (values_.size() + 1) > slots_.size()) grow();
    slot& free = slots_[slot_of(key)];
    if (free.key == key) return values_[free.index];
    values_.push_back(std::move(value));
    free = {key, values_.size() - 1};
    return values_.back();
  }

  /// Whether the value of f was computed since the manager last collected.
  bool has(const bdd& f) {
    if (f.node() == nullptr) return false;
    forget_collected(f.manager_ref());
    const std::uintptr_t key = key_of(f);
    return slots_[slot_of(key)].key == key;
  }

 private:
  void forget_collected(const bddpp_manager* manager) {
    const std::uint64_t collections = manager != nullptr ? bdd_collections_of(manager) : 0;
    if (manager == manager_ && collections == collections_) return;
    if (manager_ != nullptr) {
      slots_.assign(first_slots, slot());
      values_.clear();
    }
    manager_ = manager;
    collections_ = collections;
  }

  // A handle as one word: its node, whose alignment leaves the low bit to
  // the link; never 0. Transitions by the million look their conditions
  // up: open addressing over a power of two slots, at most half full, takes
  // one probe or two where a node-based map walks a bucket's chain.
  static std::uintptr_t key_of(const bdd& f) {
    return reinterpret_cast<std::uintptr_t>(f.node()) | (f.link_type() > 0 ? 0 : 1);
  }
  struct slot {
    std::uintptr_t key = 0;  // 0: empty
    std::size_t index = 0;   // in values_
  };
  static constexpr std::size_t first_slots = 16;

  /// The slot of `key`, or the empty one where it would go.
  std::size_t slot_of(std::uintptr_t key) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t position = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;
    while (slots_[position].key != 0 && slots_[position].key != key) position = (position + 1) & mask;
    return position;
  }
  void grow() {
    std::vector<slot> old(2 * slots_.size());
    old.swap(slots_);
    for (const slot& entry : old)
      if (entry.key != 0) slots_[slot_of(entry.key)] = entry;
  }

  std::vector<slot> slots_ = std::vector<slot>(first_slots);
  std::deque<Value> values_;
  Value uncached_;
  const bddpp_manager* manager_ = nullptr;
  std::uint64_t collections_ = 0;
};

#endif
