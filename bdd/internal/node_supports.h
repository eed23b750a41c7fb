#ifndef NETFOLD_BDD_INTERNAL_NODE_SUPPORTS_H
#define NETFOLD_BDD_INTERNAL_NODE_SUPPORTS_H

// The supports kept for the nodes asked about, by node address: one array
// probed linearly, at most half full, so that keeping one costs no
// allocation of its own. An entry stays when its node is freed; the node's
// support_kept flag says whether it still holds.

#include "bdd/bddpp.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bdd_internal {

class node_supports {
 public:
  /// The support kept for n; n must have one.
  const bdd_support* of(const bdd_node* n) const {
    for (std::size_t i = first_slot(n);; i = (i + 1) & mask)
      if (entries[i].node == n) return entries[i].support;
  }
  /// Keeps s for n, in place of what was kept for that address before.
  void keep(bdd_node* n, const bdd_support* s) {
    if (2 * (count + 1) > entries.size()) grow();
    std::size_t i = first_slot(n);
    while (entries[i].node != nullptr && entries[i].node != n) i = (i + 1) & mask;
    if (entries[i].node == nullptr) ++count;
    entries[i] = {n, s};
  }
  /// Clears the flag of every node kept, forgets them all and gives the
  /// array back. A freed node's slot is only read: its pages may have gone
  /// back to the system, and a write would take them again.
  void clear() {
    for (const entry& e : entries)
      if (e.node != nullptr && e.node->support_kept) e.node->support_kept = false;
    entries = std::vector<entry>();
    mask = 0;
    count = 0;
  }
  std::size_t size() const { return count; }
  std::size_t bytes() const { return entries.capacity() * sizeof(entry); }

 private:
  struct entry {
    bdd_node* node = nullptr;
    const bdd_support* support = nullptr;
  };
  std::size_t first_slot(const bdd_node* n) const {
    const std::uint64_t h = reinterpret_cast<std::uintptr_t>(n) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h >> 32) & mask;
  }
  void grow() {
    std::vector<entry> old(entries.empty() ? 64 : 2 * entries.size());
    old.swap(entries);
    mask = entries.size() - 1;
    count = 0;
    for (const entry& e : old)
      if (e.node != nullptr) keep(e.node, e.support);
  }

  std::vector<entry> entries;
  std::size_t mask = 0;
  std::size_t count = 0;
};

}  // namespace bdd_internal

#endif
