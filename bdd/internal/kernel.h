#ifndef NETFOLD_BDD_INTERNAL_KERNEL_H
#define NETFOLD_BDD_INTERNAL_KERNEL_H

// The BDD kernel: edges, node store, unique table, operation cache and
// interned support sets. Only the files of bdd/ include this header.

#include "bdd/bddpp.h"
#include "bdd/internal/node_supports.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <unordered_set>
#include <vector>

namespace bdd_internal {

/// A node pointer whose low bit is set for a complemented edge. Nodes are
/// at least 8-byte aligned, so the bit is free.
using edge = std::uintptr_t;

inline bdd_node* node_of(edge e) { return reinterpret_cast<bdd_node*>(e & ~edge(1)); }
inline bool is_complemented(edge e) { return (e & 1) != 0; }
inline int link_of(edge e) { return is_complemented(e) ? -1 : 1; }
inline edge make_edge(bdd_node* n, int link) {
  return reinterpret_cast<edge>(n) | (link < 0 ? 1 : 0);
}
inline edge edge_of(const bdd& f) { return make_edge(f.node(), f.link_type()); }
inline bool is_constant(edge e) { return node_of(e)->var_id < 0; }

/// Variables are only ever appended, so a node's index is its variable id.
inline long index_of(edge e) { return node_of(e)->var_id; }

/// Cofactor of e for its top variable at 1.
inline edge then_of(edge e) {
  return reinterpret_cast<edge>(node_of(e)->then_node) | (e & 1);
}
/// Cofactor of e for its top variable at 0.
inline edge else_of(edge e) {
  const bdd_node* n = node_of(e);
  return make_edge(n->else_node, n->else_link_type) ^ (e & 1);
}

/// Operation codes of the cache; each code has its own key space.
enum operation : std::uintptr_t {
  op_and = 1,
  op_cofactor,
  op_keep_first,
  op_reduce,
  op_transfer,
  op_eval,
};

/// Ends the process after an internal error of the package; the message is
/// already on standard error.
[[noreturn]] void end_process();

/// Zero-filled memory that is released with the block. Large blocks are
/// mapped directly and asked for huge pages: the unique table, the cache and
/// the node store are read at random, and with 4 KiB pages most of those
/// reads would also miss the TLB.
class zeroed_block {
 public:
  zeroed_block() = default;
  explicit zeroed_block(std::size_t bytes);
  ~zeroed_block();
  zeroed_block(zeroed_block&& other) noexcept { swap(other); }
  zeroed_block& operator=(zeroed_block&& other) noexcept {
    swap(other);
    return *this;
  }
  zeroed_block(const zeroed_block&) = delete;
  zeroed_block& operator=(const zeroed_block&) = delete;
  void* data() const { return memory; }
  /// Gives a mapped block's pages back to the system, which reads zero when
  /// touched again; false, doing nothing, for a block that is not mapped.
  bool release_pages();
  /// What a block of `bytes` takes: large blocks take whole huge pages.
  static std::size_t length_of(std::size_t bytes);

 private:
  void swap(zeroed_block& other) noexcept {
    std::swap(memory, other.memory);
    std::swap(length, other.length);
    std::swap(mapped, other.mapped);
  }
  void* memory = nullptr;
  std::size_t length = 0;
  bool mapped = false;
};

/// Every node by its full identity (variable, then child, else child, else
/// link), in one array probed linearly, at most seven slots in eight taken.
/// A slot holds the node's address and, in the address bits above 47 that
/// user space leaves zero, the top bits of its hash: a lookup reads a node
/// only when those bits match, so a miss costs the array alone.
class unique_table_base {
 public:
  explicit unique_table_base(std::size_t initial_slots);
  /// The hash of a node of that identity: it names its first slot and the
  /// bits kept beside the address.
  static std::uint64_t hash_of(long var_id, const bdd_node* then_child, const bdd_node* else_child,
                               int else_link) {
    std::uint64_t h = reinterpret_cast<std::uintptr_t>(then_child) * 0x9E3779B97F4A7C15ull;
    h ^= (reinterpret_cast<std::uintptr_t>(else_child) | (else_link < 0 ? 1 : 0)) * 0xC2B2AE3D27D4EB4Full;
    h ^= static_cast<std::uint64_t>(var_id) * 0x165667B19E3779F9ull;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 29;
    return h;
  }
  static std::uint64_t hash_of(const bdd_node* n) {
    return hash_of(n->var_id, n->then_node, n->else_node, n->else_link_type);
  }
  /// The node of that identity, whose hash is `hash`, or null.
  bdd_node* find(std::uint64_t hash, long var_id, bdd_node* then_child, bdd_node* else_child,
                 int else_link) const {
    const std::uint64_t tag = hash & tag_bits;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const std::uint64_t slot = slots()[i];
      if (slot == 0) return nullptr;
      if ((slot & tag_bits) != tag) continue;
      bdd_node* n = node_in(slot);
      if (n->then_node == then_child && n->else_node == else_child && n->var_id == var_id &&
          n->else_link_type == else_link)
        return n;
    }
  }
  /// Adds n, a node of the store that has no equal in the table, whose hash
  /// is `hash`.
  void insert(std::uint64_t hash, bdd_node* n) {
    if (++count > grow_at) {
      grow();  // places n with every other node of the store
      return;
    }
    place(hash, n);
  }
  /// Adds n, a node of the store that has no equal in the table.
  void insert(bdd_node* n) { insert(hash_of(n), n); }
  /// Adds n, a node of the store, replacing a node of equal identity.
  void insert_or_replace(bdd_node* n);
  /// Empties the table and places again every live node of the store
  /// (var_id not negative), after a collection has freed some.
  void relink_live_nodes();
  /// True when Map_integrate has brought nodes from elsewhere or replaced
  /// some: the store alone then no longer describes the table.
  bool has_foreign_nodes() const { return !outsiders.empty() || !replaced.empty(); }
  /// The node store, which a rehash reads in allocation order.
  void set_store(const bdd_kernel_state* nodes) { store = nodes; }
  std::size_t size() const { return count; }
  /// Calls visit on every node of the table.
  template <typename Visit>
  void for_each_node(Visit visit) const {
    for (std::size_t i = 0; i <= mask; ++i)
      if (slots()[i] != 0) visit(node_in(slots()[i]));
  }

 private:
  const std::uint64_t* slots() const { return static_cast<const std::uint64_t*>(memory.data()); }
  std::uint64_t* slots() { return static_cast<std::uint64_t*>(memory.data()); }
  bdd_node* node_in(std::uint64_t slot) const { return reinterpret_cast<bdd_node*>(slot & ~tag_bits); }
  /// What the slot of n, whose hash is `hash`, holds.
  std::uint64_t slot_for(std::uint64_t hash, const bdd_node* n) {
    const std::uint64_t address = reinterpret_cast<std::uintptr_t>(n);
    if ((address & tag_bits) != 0) drop_tags();
    return address | (hash & tag_bits);
  }
  void place(std::uint64_t hash, bdd_node* n) {
    const std::uint64_t slot = slot_for(hash, n);
    std::size_t i = hash & mask;
    while (slots()[i] != 0) i = (i + 1) & mask;
    slots()[i] = slot;
  }
  void place(bdd_node* n) { place(hash_of(n), n); }
  /// Keeps addresses alone from now on, for a node above the bits a tag takes.
  void drop_tags();
  void grow();
  void resize(std::size_t slot_count);

  const bdd_kernel_state* store = nullptr;
  // Map_integrate may bring nodes made elsewhere and drop nodes of the store.
  std::vector<bdd_node*> outsiders;
  std::unordered_set<const bdd_node*> replaced;
  zeroed_block memory;  // mask + 1 slots
  std::size_t mask = 0;
  std::size_t grow_at = 0;
  std::size_t count = 0;
  std::uint64_t tag_bits = ~std::uint64_t(0) << 48;
};

}  // namespace bdd_internal

class bdd_unique_table : public bdd_internal::unique_table_base {
 public:
  using unique_table_base::unique_table_base;
};

/// Everything of a manager that the public header does not show.
class bdd_kernel_state {
 public:
  explicit bdd_kernel_state(bddpp_manager* owner);
  ~bdd_kernel_state();
  bdd_kernel_state(const bdd_kernel_state&) = delete;
  bdd_kernel_state& operator=(const bdd_kernel_state&) = delete;

  /// Storage for one new node, at an address that stays the store's as long
  /// as the manager lives.
  void* allocate_node();
  /// A node freed by a collection, whose slot (and global_id) a new node can
  /// take over; null when there is none.
  bdd_node* take_free_node() {
    if (free_nodes == nullptr && !released_chunks.empty()) take_back_released_chunk();
    bdd_node* n = free_nodes;
    if (n != nullptr) free_nodes = n->then_node;
    return n;
  }
  /// Frees n, a node of the store that nothing alive points to: its variable
  /// becomes dead_var_id and its slot goes to the free list.
  void release_node(bdd_node* n) {
    n->var_id = dead_var_id;
    n->then_node = free_nodes;
    free_nodes = n;
  }
  /// The variable of a freed slot; walks of the store skip negative ids.
  static constexpr long dead_var_id = -2;
  /// What the chunks of the store hold that are not released.
  std::size_t store_bytes() const;
  /// After a collection: gives back to the system the chunks of the store
  /// that two collections in a row found without a live node. Their slots
  /// leave the free list until it runs dry.
  void release_empty_chunks();
  /// True when n lies in this store.
  bool owns(const bdd_node* n) const {
    for (std::size_t chunk = 0; chunk < node_chunks.size(); ++chunk) {
      const bdd_node* first = static_cast<const bdd_node*>(node_chunks[chunk].data());
      if (n >= first && n < first + chunk_nodes[chunk]) return true;
    }
    return false;
  }
  /// Calls visit on every node allocated so far, in allocation order.
  template <typename Visit>
  void for_each_allocated_node(Visit visit) const {
    for (std::size_t chunk = 0; chunk < node_chunks.size(); ++chunk) {
      if (chunk_emptiness[chunk] == released) continue;
      bdd_node* first = static_cast<bdd_node*>(node_chunks[chunk].data());
      const std::size_t used =
          chunk + 1 == node_chunks.size() ? chunk_nodes[chunk] - chunk_room : chunk_nodes[chunk];
      for (std::size_t i = 0; i < used; ++i) visit(first + i);
    }
  }

  // The operation cache: direct mapped and lossy; a hit only ever returns a
  // result computed for exactly the same key.
  bool cache_find(std::uintptr_t op, std::uintptr_t a, std::uintptr_t b, std::uintptr_t& result) {
    const cache_entry& slot = cache[cache_slot(op, a, b)];
#ifdef NETFOLD_BDD_STATS
    ++statistics.cache_lookups;
#endif
    if (slot.op != op || slot.a != a || slot.b != b) return false;
#ifdef NETFOLD_BDD_STATS
    ++statistics.cache_hits;
#endif
    result = slot.result;
    return true;
  }
  void cache_insert(std::uintptr_t op, std::uintptr_t a, std::uintptr_t b, std::uintptr_t result) {
    cache_entry& slot = cache[cache_slot(op, a, b)];
    slot.op = op;
    slot.a = a;
    slot.b = b;
    slot.result = result;
  }
  /// Forgets every cached result.
  void clear_cache() { std::fill(cache, cache + cache_mask + 1, cache_entry{0, 0, 0, 0}); }
  /// Keeps the cache in proportion to the node count.
  void node_count_changed(std::size_t nodes) {
    if (nodes > cache_grow_at) grow_cache(nodes);
  }

  /// The support kept for n, or null when n was not asked about yet.
  const bdd_support* known_support(const bdd_node* n) const {
    if (n->var_id < 0) return empty_support;
    return n->support_kept ? supports_of_nodes.of(n) : nullptr;
  }
  /// Keeps s as the support of n, a node of the store.
  void remember_support(bdd_node* n, const bdd_support* s) {
    supports_of_nodes.keep(n, s);
    n->support_kept = true;
  }
  /// The interned support set equal to the ascending ids [first, last).
  const bdd_support* intern_support(const long* first, const long* last);
  /// What the interned support sets take.
  std::size_t support_bytes() const;
  /// Forgets every support set but the empty one: each node finds its own
  /// again when asked.
  void forget_supports();

  bddpp_manager* owner;
  bdd_internal::edge one;
  bdd_internal::edge zero;
  /// Unique over every manager ever made, so that a key naming a node of
  /// another manager can never match after that manager is gone.
  std::uint64_t serial;
  /// Collections so far: freed slots make new nodes at old addresses.
  std::uint64_t collections = 0;
  /// Distinguishes the calls of Bdd_eval_for_literal in the cache.
  std::uint64_t eval_epoch = 0;
  const bdd_support* empty_support;

  /// A visit_stamp no node has yet. The stamps live in the nodes: a table
  /// by global_id would grow with every node ever made, collected or not.
  std::uint32_t next_visit_stamp();

#ifdef NETFOLD_BDD_STATS
  // Figures for tuning, written to standard error when the manager goes.
  struct counters {
    std::uint64_t cache_lookups = 0;
    std::uint64_t cache_hits = 0;
    std::uint64_t table_grows = 0;
  } statistics;
#endif

 private:
  // Zero bytes are an empty entry: no operation has code 0.
  struct cache_entry {
    std::uintptr_t op;
    std::uintptr_t a;
    std::uintptr_t b;
    std::uintptr_t result;
  };
  std::size_t cache_slot(std::uintptr_t op, std::uintptr_t a, std::uintptr_t b) const {
    std::uint64_t h = a * 0x9E3779B97F4A7C15ull;
    h ^= (b + op * 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    return static_cast<std::size_t>(h) & cache_mask;
  }

  void grow_cache(std::size_t nodes);

  bdd_internal::zeroed_block cache_memory;
  cache_entry* cache = nullptr;
  std::size_t cache_mask = 0;
  std::size_t cache_grow_at = 0;

  std::vector<bdd_internal::zeroed_block> node_chunks;
  std::vector<std::size_t> chunk_nodes;  // capacity of each chunk
  // Per chunk: the collections in a row that found it empty, up to
  // `released`, whose pages went back to the system.
  static constexpr std::uint8_t released = 2;
  std::vector<std::uint8_t> chunk_emptiness;
  // The released chunks, each with the global_id of its first slot.
  std::vector<std::pair<std::size_t, std::int32_t>> released_chunks;
  bool chunk_is_empty(std::size_t chunk) const;
  void take_back_released_chunk();
  /// Chains every freed slot of the chunks not released, in the order a
  /// collection frees them.
  void relink_free_nodes();
  char* chunk_next = nullptr;
  std::size_t chunk_room = 0;
  std::size_t next_chunk_nodes = 256;

  std::uint32_t visit_stamp = 0;
  bdd_node* free_nodes = nullptr;  // chained through then_node

  struct support_hash {
    std::size_t operator()(const bdd_support* s) const;
  };
  struct support_equal {
    bool operator()(const bdd_support* x, const bdd_support* y) const;
  };
  std::unordered_set<const bdd_support*, support_hash, support_equal> supports;
  // Only the nodes asked about have a support: kept in the nodes, it would
  // take a word of every one.
  bdd_internal::node_supports supports_of_nodes;
  std::vector<std::unique_ptr<long[]>> support_storage;
  std::vector<std::unique_ptr<bdd_support>> support_headers;
  std::size_t support_ids = 0;  // in support_storage
};

namespace bdd_internal {

/// The canonical edge for "variable var ? t : e": no redundant node, plain
/// then edge. Every node of the package is made here.
edge make_node(bddpp_manager* m, long var_id, edge t, edge e);

/// The interned support of n, computed and stored on first use.
const bdd_support* support_of(bddpp_manager* m, bdd_node* n);

/// AND of two edges of one manager.
edge and_edges(bddpp_manager* m, edge f, edge g);
inline edge or_edges(bddpp_manager* m, edge f, edge g) { return and_edges(m, f ^ 1, g ^ 1) ^ 1; }

/// True when f is a constant or a product of literals.
bool is_cube(edge f);
/// f cofactored by the cube c.
edge cofactor_by_cube(bddpp_manager* m, edge f, edge c);
/// The cube over the (index, value) literals, given in increasing index.
edge cube_of_literals(bddpp_manager* m, const std::vector<std::pair<long, int>>& literals);
/// 1 when f is true on every completion of lits (indexed by variable), 0
/// when false on every one, 2 otherwise. Nodes of free variables are
/// remembered under the epoch (part of the cache key): calls with one epoch
/// must give the same lits to every node they both reach.
int evaluate_under_literals(bddpp_manager* m, edge f, const int* lits, std::uintptr_t epoch);
/// The literals that Bdd_node_to_literals writes for (a, n), n not the
/// terminal, in increasing index.
void literal_path(int a, bdd_node* n, std::vector<std::pair<long, int>>& literals);

inline bdd handle_of(bddpp_manager* m, edge e) { return bdd(m, link_of(e), node_of(e)); }

}  // namespace bdd_internal

#endif
