#include "bdd/internal/kernel.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <new>

#include <sys/mman.h>

namespace bdd_internal {

void end_process() {
  std::cerr.flush();
  std::cout.flush();
  std::exit(1);
}

namespace {

constexpr std::size_t huge_page = std::size_t(2) << 20;

}  // namespace

std::size_t zeroed_block::length_of(std::size_t bytes) {
  return bytes < huge_page ? bytes : (bytes + huge_page - 1) / huge_page * huge_page;
}

zeroed_block::zeroed_block(std::size_t bytes) : length(length_of(bytes)) {
  if (bytes >= huge_page) {
    void* mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(mapping, length, MADV_HUGEPAGE);
#endif
    memory = mapping;
    mapped = true;
    return;
  }
  memory = std::calloc(bytes > 0 ? bytes : 1, 1);
  if (memory == nullptr) throw std::bad_alloc();
}

zeroed_block::~zeroed_block() {
  if (mapped)
    munmap(memory, length);
  else
    std::free(memory);
}

bool zeroed_block::release_pages() {
  if (!mapped) return false;
  return madvise(memory, length, MADV_DONTNEED) == 0;
}

unique_table_base::unique_table_base(std::size_t initial_slots) { resize(initial_slots); }

void unique_table_base::resize(std::size_t slot_count) {
  memory = zeroed_block(slot_count * sizeof(std::uint64_t));
  mask = slot_count - 1;
  grow_at = slot_count / 8 * 7;
}

void unique_table_base::insert_or_replace(bdd_node* n) {
  if (!store->owns(n) && std::find(outsiders.begin(), outsiders.end(), n) == outsiders.end())
    outsiders.push_back(n);
  const std::uint64_t hash = hash_of(n);
  for (std::size_t i = hash & mask; slots()[i] != 0; i = (i + 1) & mask) {
    bdd_node* old = node_in(slots()[i]);
    if (old == n) return;
    if (old->then_node == n->then_node && old->else_node == n->else_node && old->var_id == n->var_id &&
        old->else_link_type == n->else_link_type) {
      slots()[i] = slot_for(hash, n);
      replaced.insert(old);
      replaced.erase(n);
      return;
    }
  }
  replaced.erase(n);
  insert(hash, n);
}

void unique_table_base::relink_live_nodes() {
  std::fill(slots(), slots() + mask + 1, 0);
  count = 0;
  store->for_each_allocated_node([this](bdd_node* n) {
    if (n->var_id < 0) return;
    place(n);
    ++count;
  });
}

// The nodes are read in allocation order, which walks memory forwards; the
// old slots would visit them at random.
void unique_table_base::grow() {
#ifdef NETFOLD_BDD_STATS
  ++store->owner->kernel->statistics.table_grows;
#endif
  resize(2 * (mask + 1));
  auto relink = [this](bdd_node* n) {
    if (n->var_id < 0 || (!replaced.empty() && replaced.count(n) != 0)) return;
    place(n);
  };
  store->for_each_allocated_node(relink);
  for (bdd_node* n : outsiders) relink(n);
}

void unique_table_base::drop_tags() {
  for (std::size_t i = 0; i <= mask; ++i) slots()[i] &= ~tag_bits;
  tag_bits = 0;
}

}  // namespace bdd_internal

namespace {

// Threads make managers of their own at any time.
std::atomic<std::uint64_t> next_manager_serial{1};

// 8 KiB: a small netlist's whole run fits, and every page of the cache that
// a run touches costs a page fault, which weighs on runs of a few
// milliseconds. The cache grows with the node count from there.
constexpr std::size_t initial_cache_entries = std::size_t(1) << 8;
constexpr std::size_t largest_cache_entries = std::size_t(1) << 22;
constexpr std::size_t nodes_per_cache_entry = 4;
constexpr std::size_t largest_chunk_nodes = std::size_t(1) << 16;

}  // namespace

bdd_kernel_state::bdd_kernel_state(bddpp_manager* owner)
    : owner(owner), one(0), zero(0), serial(next_manager_serial.fetch_add(1)) {
  grow_cache(0);
  long nothing = 0;
  empty_support = intern_support(&nothing, &nothing);
}

bdd_kernel_state::~bdd_kernel_state() {
#ifdef NETFOLD_BDD_STATS
  std::cerr << "bdd statistics: nodes " << owner->node_counter - 1 << ", cache entries "
            << cache_mask + 1 << ", cache lookups " << statistics.cache_lookups << ", hits "
            << statistics.cache_hits << ", table grows " << statistics.table_grows << std::endl;
#endif
}

namespace {

// A block of huge pages is mapped whole: a chunk of nodes fills it, or its
// last huge page would be partly unused (a quarter of a chunk's memory).
std::size_t nodes_filling_block(std::size_t nodes) {
  return bdd_internal::zeroed_block::length_of(nodes * sizeof(bdd_node)) / sizeof(bdd_node);
}

}  // namespace

// Large states hold tens of millions of nodes: a word more in each would
// show in every run's peak.
static_assert(sizeof(bdd_node) <= 48, "a node takes six words at most");

// A chunk's nodes take the ids that follow node_counter: the check is made
// once for them all.
void* bdd_kernel_state::allocate_node() {
  if (chunk_room == 0) {
    const std::size_t nodes = nodes_filling_block(next_chunk_nodes);
    constexpr long largest_id = std::numeric_limits<std::int32_t>::max();
    if (owner->node_counter > largest_id - static_cast<long>(nodes)) {
      std::cerr << "Error: the BDD manager cannot number more than " << largest_id << " nodes" << std::endl;
      bdd_internal::end_process();
    }
    node_chunks.emplace_back(nodes * sizeof(bdd_node));
    chunk_nodes.push_back(nodes);
    chunk_emptiness.push_back(0);
    chunk_next = static_cast<char*>(node_chunks.back().data());
    chunk_room = nodes;
    next_chunk_nodes = std::min(next_chunk_nodes * 2, largest_chunk_nodes);
  }
  void* storage = chunk_next;
  chunk_next += sizeof(bdd_node);
  --chunk_room;
  return storage;
}

// A chunk is empty when every slot is free; its slots' ids follow one
// another, as they were made, so that they can be written again.
bool bdd_kernel_state::chunk_is_empty(std::size_t chunk) const {
  const bdd_node* first = static_cast<const bdd_node*>(node_chunks[chunk].data());
  for (std::size_t i = 0; i < chunk_nodes[chunk]; ++i)
    if (first[i].var_id != dead_var_id || first[i].global_id != first->global_id + static_cast<long>(i))
      return false;
  return true;
}

std::size_t bdd_kernel_state::store_bytes() const {
  std::size_t bytes = 0;
  for (std::size_t chunk = 0; chunk < node_chunks.size(); ++chunk)
    if (chunk_emptiness[chunk] != released) bytes += chunk_nodes[chunk] * sizeof(bdd_node);
  return bytes;
}

// The chunk being filled is never released.
void bdd_kernel_state::release_empty_chunks() {
  bool any = false;
  for (std::size_t chunk = 0; chunk + 1 < node_chunks.size(); ++chunk) {
    std::uint8_t& emptiness = chunk_emptiness[chunk];
    if (emptiness == released) continue;
    emptiness = chunk_is_empty(chunk) ? emptiness + 1 : 0;
    if (emptiness < released) continue;
    const std::int32_t first_id = static_cast<const bdd_node*>(node_chunks[chunk].data())->global_id;
    if (!node_chunks[chunk].release_pages()) {
      emptiness = 0;
      continue;
    }
    released_chunks.emplace_back(chunk, first_id);
    any = true;
  }
  if (any) relink_free_nodes();
}

void bdd_kernel_state::relink_free_nodes() {
  free_nodes = nullptr;
  for_each_allocated_node([this](bdd_node* n) {
    if (n->var_id != dead_var_id) return;
    n->then_node = free_nodes;
    free_nodes = n;
  });
}

// The chunk's pages read zero: each slot is written again as a freed one.
void bdd_kernel_state::take_back_released_chunk() {
  const auto [chunk, first_id] = released_chunks.back();
  released_chunks.pop_back();
  chunk_emptiness[chunk] = 0;
  bdd_node* first = static_cast<bdd_node*>(node_chunks[chunk].data());
  for (std::size_t i = chunk_nodes[chunk]; i-- > 0;) {
    const long id = first_id + static_cast<long>(i);
    bdd_node* slot = new (first + i) bdd_node(owner, id, dead_var_id, 0, 1, nullptr, nullptr);
    slot->then_node = free_nodes;
    free_nodes = slot;
  }
}

// The cache grows with the node store, so small managers (the forest copies)
// stay small and large ones keep a useful hit rate. Growing drops the entries.
void bdd_kernel_state::grow_cache(std::size_t nodes) {
  std::size_t entries = cache == nullptr ? initial_cache_entries : (cache_mask + 1);
  while (entries * nodes_per_cache_entry < nodes && entries < largest_cache_entries) entries *= 2;
  if (cache == nullptr || entries != cache_mask + 1) {
    cache_memory = bdd_internal::zeroed_block(entries * sizeof(cache_entry));
    cache = static_cast<cache_entry*>(cache_memory.data());
    cache_mask = entries - 1;
  }
  cache_grow_at = entries >= largest_cache_entries ? static_cast<std::size_t>(-1)
                                                   : entries * nodes_per_cache_entry;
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
  support_ids += static_cast<std::size_t>(probe.size);
  return support_headers.back().get();
}

std::size_t bdd_kernel_state::support_bytes() const {
  // A set's header, its array's pointer and the hash table's node and bucket.
  constexpr std::size_t bytes_per_set = sizeof(bdd_support) + sizeof(long*) + 4 * sizeof(void*);
  return support_ids * sizeof(long) + support_headers.size() * bytes_per_set + supports_of_nodes.bytes();
}

// The empty set, made first, stays: the constructor's empty_support names it.
void bdd_kernel_state::forget_supports() {
  supports_of_nodes.clear();
  supports.clear();
  support_storage.resize(1);
  support_headers.resize(1);
  supports.insert(empty_support);
  support_ids = 0;
}

std::uint32_t bdd_kernel_state::next_visit_stamp() {
  if (++visit_stamp == 0) {
    for_each_allocated_node([](bdd_node* n) { n->visit_stamp = 0; });
    visit_stamp = 1;
  }
  return visit_stamp;
}

int bdd_support::count(long id) const { return std::binary_search(begin(), end(), id) ? 1 : 0; }

namespace bdd_internal {

edge make_node(bddpp_manager* m, long var_id, edge t, edge e) {
  assert(is_constant(t) || index_of(t) > var_id);
  assert(is_constant(e) || index_of(e) > var_id);
  if (t == e) return t;
  // The then edge is kept plain: the complement moves onto the result.
  const edge complement = t & 1;
  t ^= complement;
  e ^= complement;
  bdd_node* then_child = node_of(t);
  bdd_node* else_child = node_of(e);
  const int else_link = link_of(e);
  bdd_unique_table& table = *m->unique_table;
  const std::uint64_t hash = table.hash_of(var_id, then_child, else_child, else_link);
  bdd_node* found = table.find(hash, var_id, then_child, else_child, else_link);
  if (found != nullptr) return reinterpret_cast<edge>(found) | complement;
  // A freed slot keeps its global_id, so that the ids, and the stamp vectors
  // indexed by them, stay bounded by the size of the store.
  bdd_node* n;
  if (bdd_node* slot = m->kernel->take_free_node()) {
    n = new (slot) bdd_node(m, slot->global_id, var_id, 0, else_link, then_child, else_child);
  } else {
    n = new (m->kernel->allocate_node())
        bdd_node(m, m->node_counter, var_id, 0, else_link, then_child, else_child);
    ++m->node_counter;
  }
  ++then_child->refs;
  ++else_child->refs;
  table.insert(hash, n);
  m->kernel->node_count_changed(m->unique_table->size());
  return reinterpret_cast<edge>(n) | complement;
}

// Computed on first use for the node asked about, and kept there only: keeping
// the support of every node below would cost memory quadratic in the depth of
// long chains. The walk stops at nodes that already know their support.
const bdd_support* support_of(bddpp_manager* m, bdd_node* n) {
  bdd_kernel_state& kernel = *m->kernel;
  if (const bdd_support* known = kernel.known_support(n)) return known;
  const std::uint32_t stamp = kernel.next_visit_stamp();
  std::vector<long> ids;
  std::vector<bdd_node*> pending{n};
  n->visit_stamp = stamp;
  while (!pending.empty()) {
    bdd_node* current = pending.back();
    pending.pop_back();
    if (current->var_id < 0) continue;
    if (const bdd_support* known = kernel.known_support(current)) {
      ids.insert(ids.end(), known->begin(), known->end());
      continue;
    }
    ids.push_back(current->var_id);
    for (bdd_node* child : {current->then_node, current->else_node}) {
      std::uint32_t& seen = child->visit_stamp;
      if (seen == stamp) continue;
      seen = stamp;
      pending.push_back(child);
    }
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  const bdd_support* support = kernel.intern_support(ids.data(), ids.data() + ids.size());
  kernel.remember_support(n, support);
  return support;
}

}  // namespace bdd_internal
