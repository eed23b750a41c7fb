#ifndef NETFOLD_FSM_INTERNAL_BDD_MEMO_H
#define NETFOLD_FSM_INTERNAL_BDD_MEMO_H

// The writers print the same few conditions and output products on tens of
// thousands of transitions and tree leaves; a memo computes the text of each
// function once per print. A writer fed while the exploration runs sees the
// manager collect its nodes: a node then no longer names the same function,
// and the memo starts afresh, unless it was asked to keep its functions
// through the collection.

#include "bdd/bddpp.h"
#include "bdd/collector.h"
#include "util/word_numbers.h"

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
    const word_numbers::word key = word_of(f);
    std::uint64_t place = places_.of(key);
    if (place != 0) return values_[place - 1];
    Value value = compute(f);
    // The computation may have asked the memo for other functions.
    place = places_.of(key);
    if (place != 0) return values_[place - 1];
    values_.push_back(std::move(value));
    keys_.push_back(key);
    places_.put(key, values_.size());
    return values_.back();
  }

  /// Keeps the functions of the memo through the collection about to come,
  /// so that their values serve after it, while it holds at most
  /// `most_values`; it starts afresh after the collection otherwise. Only
  /// for values that hold no node of the manager.
  void keep(bdd_collector& collector, std::size_t most_values) {
    if (manager_ == nullptr || values_.size() > most_values) return;
    auto* manager = const_cast<bddpp_manager*>(manager_);
    for (const word_numbers::word key : keys_) collector.keep(handle_of_word(manager, key));
    collections_ = bdd_collections_of(manager) + 1;
  }

  /// Whether the value of f was computed since the manager last collected.
  bool has(const bdd& f) {
    if (f.node() == nullptr) return false;
    forget_collected(f.manager_ref());
    return places_.of(word_of(f)) != 0;
  }

 private:
  void forget_collected(const bddpp_manager* manager) {
    const std::uint64_t collections = manager != nullptr ? bdd_collections_of(manager) : 0;
    if (manager == manager_ && collections == collections_) return;
    if (manager_ != nullptr) {
      places_.clear();
      values_.clear();
      keys_.clear();
    }
    manager_ = manager;
    collections_ = collections;
  }

  // Where each value is in values_, from 1.
  word_numbers places_;
  std::deque<Value> values_;
  // The key of each value, for a collection to keep.
  std::vector<word_numbers::word> keys_;
  Value uncached_;
  const bddpp_manager* manager_ = nullptr;
  std::uint64_t collections_ = 0;
};

#endif
