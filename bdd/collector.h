#ifndef NETFOLD_BDD_COLLECTOR_H
#define NETFOLD_BDD_COLLECTOR_H

// Reclaiming the nodes of a manager that no kept function uses any more.
// Handles are not counted, so the caller names the functions it keeps; every
// node that existed when the collector was made is kept as well, so that
// functions held by code that does not know of the collector stay valid.

#include "bdd/bddpp.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/// The number of collections m has gone through: a node of m denotes the
/// same function as long as this number stays the same.
std::uint64_t bdd_collections_of(const bddpp_manager* m);
/// The nodes of m's unique table: those alive, and those a collection
/// would free.
std::size_t bdd_node_count(const bddpp_manager* m);
/// The bytes of m's node store that hold memory: the chunks that
/// collections found empty and gave back to the system do not count.
std::size_t bdd_node_store_bytes(const bddpp_manager* m);
/// True when no two live nodes of m have the same global_id: m made every
/// node of its table (a freed node's slot passes its id to the next node
/// made in it, so the ids stay as few as the slots).
bool bdd_ids_are_unique(const bddpp_manager* m);

class bdd_collector {
 public:
  /// A collector of m's nodes made from now on.
  explicit bdd_collector(bddpp_manager* m);
  bdd_collector(const bdd_collector&) = delete;
  bdd_collector& operator=(const bdd_collector&) = delete;

  /// True when the store has grown enough since the last collection for one
  /// to pay for its walk over the kept functions.
  bool due() const;
  /// Keeps f (and every node below it) through the next collect(). Between
  /// the first keep() and collect() no other operation of the manager may run.
  void keep(const bdd& f);
  /// Frees every node made since the collector was created that no function
  /// given to keep() since the last collection uses, and forgets the cached
  /// results. Handles on freed nodes must not be used afterwards.
  void collect();
  /// Nodes in the unique table.
  std::size_t live_nodes() const;

 private:
  bddpp_manager* manager;
  long first_collectable_id;  // nodes of lower global_id are never freed
  std::uint32_t stamp = 0;
  std::vector<bdd_node*> pending;
  std::size_t collect_above;
};

#endif
