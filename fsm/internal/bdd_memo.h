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
#include <functional>
#include <unordered_map>
#include <utility>

/// Values computed from a BDD, keyed by the handle: equal handles of one
/// manager denote equal functions. Empty handles are never stored, since
/// what is computed from them may report the fault each time.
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
    const key handle{f.manager_ref(), f.node(), f.link_type()};
    auto found = values_.find(handle);
    if (found != values_.end()) return found->second;
    return values_.emplace(handle, compute(f)).first->second;
  }

  /// Whether the value of f was computed since the manager last collected.
  bool has(const bdd& f) {
    if (f.node() == nullptr) return false;
    forget_collected(f.manager_ref());
    return values_.count(key{f.manager_ref(), f.node(), f.link_type()}) > 0;
  }

 private:
  void forget_collected(const bddpp_manager* manager) {
    const std::uint64_t collections = manager != nullptr ? bdd_collections_of(manager) : 0;
    if (manager == manager_ && collections == collections_) return;
    if (manager_ != nullptr) values_.clear();
    manager_ = manager;
    collections_ = collections;
  }

  struct key {
    const bddpp_manager* manager;
    const bdd_node* node;
    int link;
    bool operator==(const key& other) const {
      return manager == other.manager && node == other.node && link == other.link;
    }
  };
  struct key_hash {
    std::size_t operator()(const key& handle) const {
      return std::hash<const void*>()(handle.node) * 2 + (handle.link > 0 ? 1 : 0);
    }
  };
  std::unordered_map<key, Value, key_hash> values_;
  Value uncached_;
  const bddpp_manager* manager_ = nullptr;
  std::uint64_t collections_ = 0;
};

#endif
