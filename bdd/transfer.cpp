#include "bdd/bddpp.h"

#include "bdd/internal/kernel.h"

using bdd_internal::edge;

namespace {

// The cache of `to` remembers nodes of `from` under from's serial number,
// which no later manager reuses, and the number of its collections, after
// which the slot of a node freed may hold another function.
std::uintptr_t version_of(const bddpp_manager* from) {
  return static_cast<std::uintptr_t>(from->kernel->serial << 32 ^ from->kernel->collections);
}

bdd_node* transfer(bddpp_manager* to, bddpp_manager* from, std::uintptr_t from_version, bdd_node* n) {
  if (n == from->terminal) return to->terminal;
  const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(n);
  edge cached;
  if (to->kernel->cache_find(bdd_internal::op_transfer, key, from_version, cached))
    return bdd_internal::node_of(cached);
  bdd_node* then_child = transfer(to, from, from_version, n->then_node);
  bdd_node* else_child = transfer(to, from, from_version, n->else_node);
  const long index = from->index_of_id[n->var_id];
  int link = 1;
  bdd_node* result = to->Find_or_create_bdd_node(index, 1, n->else_link_type, then_child, else_child, link);
  to->kernel->cache_insert(bdd_internal::op_transfer, key, from_version, reinterpret_cast<edge>(result));
  return result;
}

}  // namespace

bdd_node* Bdd_isomorphe(bddpp_manager* to, bddpp_manager* from, bdd_node* n) {
  if (n == nullptr) return nullptr;
  if (to == from) return n;
  return transfer(to, from, version_of(from), n);
}

bdd Bdd_isomorphe(bddpp_manager* to, bddpp_manager* from, bdd f) {
  if (f.node() == nullptr) return bdd();
  // The walk copies nodes only, so the link of the handle is carried over here.
  return bdd(to, f.link_type(), Bdd_isomorphe(to, from, f.node()));
}
