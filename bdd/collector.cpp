#include "bdd/collector.h"

#include "bdd/internal/kernel.h"

#include <algorithm>

namespace {

// Below this many nodes a collection would cost more than the memory it
// saves: the cache is cleared by every collection.
constexpr std::size_t smallest_collected_store = std::size_t(1) << 16;
// Support sets are kept for the nodes that asked for them, interned, and
// outlive the nodes: functions of ever new supports (the output products of
// a circuit whose states all emit other outputs) would otherwise hold
// memory with every state ever met. Past this bound a collection forgets
// them, and nodes still alive find theirs again when asked.
constexpr std::size_t support_bytes_at_most = std::size_t(16) << 20;

}  // namespace

std::uint64_t bdd_collections_of(const bddpp_manager* m) { return m->kernel->collections; }

std::size_t bdd_node_count(const bddpp_manager* m) { return m->unique_table->size(); }

std::size_t bdd_node_store_bytes(const bddpp_manager* m) { return m->kernel->store_bytes(); }

bool bdd_ids_are_unique(const bddpp_manager* m) { return !m->unique_table->has_foreign_nodes(); }

bdd_collector::bdd_collector(bddpp_manager* m)
    : manager(m),
      first_collectable_id(m->node_counter),
      collect_above(std::max(smallest_collected_store, 2 * m->unique_table->size())) {}

std::size_t bdd_collector::live_nodes() const { return bdd_node_count(manager); }

bool bdd_collector::due() const {
  return live_nodes() > collect_above && !manager->unique_table->has_foreign_nodes();
}

// Nodes older than the collector are kept whatever happens, and so are their
// children, which are older still: the walk stops at them.
void bdd_collector::keep(const bdd& f) {
  bdd_node* root = f.node();
  if (root == nullptr || root->global_id < first_collectable_id) return;
  bdd_kernel_state& kernel = *manager->kernel;
  if (stamp == 0) stamp = kernel.next_visit_stamp();
  if (root->visit_stamp == stamp) return;
  root->visit_stamp = stamp;
  pending.push_back(root);
  while (!pending.empty()) {
    bdd_node* n = pending.back();
    pending.pop_back();
    for (bdd_node* child : {n->then_node, n->else_node}) {
      if (child->global_id < first_collectable_id || child->visit_stamp == stamp) continue;
      child->visit_stamp = stamp;
      pending.push_back(child);
    }
  }
}

void bdd_collector::collect() {
  if (manager->unique_table->has_foreign_nodes()) return;
  bdd_kernel_state& kernel = *manager->kernel;
  if (stamp == 0) stamp = kernel.next_visit_stamp();
  kernel.for_each_allocated_node([&](bdd_node* n) {
    if (n->var_id < 0 || n->global_id < first_collectable_id || n->visit_stamp == stamp)
      return;
    --n->then_node->refs;
    --n->else_node->refs;
    kernel.release_node(n);
  });
  kernel.release_empty_chunks();
  manager->unique_table->relink_live_nodes();
  kernel.clear_cache();
  if (kernel.support_bytes() > support_bytes_at_most) kernel.forget_supports();
  ++kernel.collections;
  stamp = 0;
  collect_above = std::max(smallest_collected_store, 2 * live_nodes());
}
