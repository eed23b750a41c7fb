#include "bdd/internal/kernel.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <new>

namespace bdd_internal {

void end_process() {
  std::cerr.flush();
  std::cout.flush();
  std::exit(1);
}

namespace {

std::uint64_t mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

}  // namespace

unique_table_base::unique_table_base(std::size_t initial_buckets) : buckets(initial_buckets, nullptr) {}

std::size_t unique_table_base::bucket_of(long var_id, const bdd_node* then_child,
                                         const bdd_node* else_child, int else_link) const {
  std::uint64_t h = reinterpret_cast<std::uintptr_t>(then_child) * 0x9E3779B97F4A7C15ull;
  h += (reinterpret_cast<std::uintptr_t>(else_child) | (else_link < 0 ? 1 : 0)) * 0xC2B2AE3D27D4EB4Full;
  h += static_cast<std::uint64_t>(var_id) * 0x165667B19E3779F9ull;
  return static_cast<std::size_t>(mix(h)) & (buckets.size() - 1);
}

bdd_node* unique_table_base::find(long var_id, bdd_node* then_child, bdd_node* else_child,
                                  int else_link) const {
  for (bdd_node* n = buckets[bucket_of(var_id, then_child, else_child, else_link)]; n != nullptr;
       n = n->unique_next) {
    if (n->then_node == then_child && n->else_node == else_child && n->var_id == var_id &&
        n->else_link_type == else_link)
      return n;
  }
  return nullptr;
}

void unique_table_base::insert(bdd_node* n) {
  if (count >= buckets.size()) grow();
  bdd_node*& head = buckets[bucket_of(n->var_id, n->then_node, n->else_node, n->else_link_type)];
  n->unique_next = head;
  head = n;
  ++count;
}

void unique_table_base::insert_or_replace(bdd_node* n) {
  bdd_node** link = &buckets[bucket_of(n->var_id, n->then_node, n->else_node, n->else_link_type)];
  for (; *link != nullptr; link = &(*link)->unique_next) {
    bdd_node* old = *link;
    if (old == n) return;
    if (old->then_node == n->then_node && old->else_node == n->else_node &&
        old->var_id == n->var_id && old->else_link_type == n->else_link_type) {
      n->unique_next = old->unique_next;
      *link = n;
      return;
    }
  }
  insert(n);
}

void unique_table_base::grow() {
  std::vector<bdd_node*> old;
  old.swap(buckets);
  buckets.assign(old.size() * 2, nullptr);
  for (bdd_node* head : old) {
    while (head != nullptr) {
      bdd_node* next = head->unique_next;
      bdd_node*& bucket =
          buckets[bucket_of(head->var_id, head->then_node, head->else_node, head->else_link_type)];
      head->unique_next = bucket;
      bucket = head;
      head = next;
    }
  }
}

}  // namespace bdd_internal

namespace {

std::uint64_t next_manager_serial = 1;

constexpr std::size_t initial_cache_entries = std::size_t(1) << 12;
constexpr std::size_t largest_cache_entries = std::size_t(1) << 22;
constexpr std::size_t largest_chunk_nodes = std::size_t(1) << 16;

}  // namespace

bdd_kernel_state::bdd_kernel_state(bddpp_manager* owner)
    : owner(owner), one(0), zero(0), serial(next_manager_serial++) {
  cache.resize(initial_cache_entries);
  cache_mask = initial_cache_entries - 1;
  long nothing = 0;
  empty_support = intern_support(&nothing, &nothing);
}

bdd_kernel_state::~bdd_kernel_state() {
  for (void* chunk : node_chunks) ::operator delete(chunk);
}

void* bdd_kernel_state::allocate_node() {
  if (chunk_room == 0) {
    void* chunk = ::operator new(next_chunk_nodes * sizeof(bdd_node));
    node_chunks.push_back(chunk);
    chunk_next = static_cast<char*>(chunk);
    chunk_room = next_chunk_nodes;
    next_chunk_nodes = std::min(next_chunk_nodes * 2, largest_chunk_nodes);
  }
  void* storage = chunk_next;
  chunk_next += sizeof(bdd_node);
  --chunk_room;
  return storage;
}

// The cache grows with the node store, so small managers (the forest copies)
// stay small and large ones keep a useful hit rate. Growing drops the entries.
void bdd_kernel_state::node_count_changed(std::size_t nodes) {
  if (nodes <= cache.size() || cache.size() >= largest_cache_entries) return;
  std::size_t entries = cache.size();
  while (entries < nodes && entries < largest_cache_entries) entries *= 2;
  cache.assign(entries, cache_entry());
  cache_mask = entries - 1;
}

std::size_t bdd_kernel_state::support_hash::operator()(const bdd_support* s) const {
  std::uint64_t h = static_cast<std::uint64_t>(s->size);
  for (long id : *s) h = (h ^ static_cast<std::uint64_t>(id)) * 0x100000001B3ull;
  return static_cast<std::size_t>(h ^ (h >> 31));
}

bool bdd_kernel_state::support_equal::operator()(const bdd_support* x, const bdd_support* y) const {
  return x->size == y->size && std::equal(x->begin(), x->end(), y->begin());
}

const bdd_support* bdd_kernel_state::intern_support(const long* first, const long* last) {
  bdd_support probe;
  probe.size = last - first;
  probe.ids = first;
  auto found = supports.find(&probe);
  if (found != supports.end()) return *found;
  std::unique_ptr<long[]> ids(new long[probe.size > 0 ? probe.size : 1]);
  std::copy(first, last, ids.get());
  auto header = std::make_unique<bdd_support>();
  header->size = probe.size;
  header->ids = ids.get();
  support_storage.push_back(std::move(ids));
  support_headers.push_back(std::move(header));
  supports.insert(support_headers.back().get());
  return support_headers.back().get();
}

int bdd_support::count(long id) const { return std::binary_search(begin(), end(), id) ? 1 : 0; }

namespace bdd_internal {

edge make_node(bddpp_manager* m, long var_id, edge t, edge e) {
  if (t == e) return t;
  // The then edge is kept plain: the complement moves onto the result.
  const edge complement = t & 1;
  t ^= complement;
  e ^= complement;
  bdd_node* then_child = node_of(t);
  bdd_node* else_child = node_of(e);
  const int else_link = link_of(e);
  bdd_node* found = m->unique_table->find(var_id, then_child, else_child, else_link);
  if (found != nullptr) return reinterpret_cast<edge>(found) | complement;
  bdd_node* n = new (m->kernel->allocate_node())
      bdd_node(m, m->node_counter, var_id, 0, else_link, then_child, else_child);
  ++m->node_counter;
  ++then_child->refs;
  ++else_child->refs;
  m->unique_table->insert(n);
  m->kernel->node_count_changed(m->unique_table->size());
  return reinterpret_cast<edge>(n) | complement;
}

// Computed once per node and kept; the recursion is as deep as the number of
// variables below the node.
const bdd_support* support_of(bddpp_manager* m, bdd_node* n) {
  if (n->support != nullptr) return n->support;
  if (n->var_id < 0) {
    n->support = m->kernel->empty_support;
    return n->support;
  }
  const bdd_support* then_support = support_of(m, n->then_node);
  const bdd_support* else_support = support_of(m, n->else_node);
  std::vector<long> ids;
  ids.reserve(then_support->size + else_support->size + 1);
  ids.push_back(n->var_id);
  std::set_union(then_support->begin(), then_support->end(), else_support->begin(),
                 else_support->end(), std::back_inserter(ids));
  n->support = m->kernel->intern_support(ids.data(), ids.data() + ids.size());
  return n->support;
}

}  // namespace bdd_internal
