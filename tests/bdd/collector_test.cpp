#include "bdd/collector.h"

#include "truth_table.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using bdd_test::truth_table;

// Majority of three of the five variables, and parity of all five: enough
// nodes for the collection to have something to free.
bdd majority(bddpp_manager& m, const std::vector<bdd>& x) {
  return m.Bdd_or(m.Bdd_or(m.Bdd_and(x[0], x[1]), m.Bdd_and(x[1], x[2])), m.Bdd_and(x[0], x[2]));
}

bdd parity(bddpp_manager& m, const std::vector<bdd>& x) {
  bdd f = m.Bdd_zero();
  for (const bdd& v : x) f = m.Bdd_xor(f, v);
  return f;
}

std::vector<bdd> five_variables(bddpp_manager& m) {
  std::vector<bdd> x;
  for (int i = 0; i < 5; ++i) x.push_back(m.New_var_last("x" + std::to_string(i)));
  return x;
}

TEST(BddCollector, KeptFunctionsKeepTheirValuesAndTheRestIsFreed) {
  bddpp_manager m;
  std::vector<bdd> x = five_variables(m);
  bdd_collector collector(&m);
  const bdd kept = majority(m, x);
  const std::uint32_t kept_table = truth_table(kept, 5);
  // The parity and the products inside the majority are garbage.
  const std::size_t before_parity = collector.live_nodes();
  parity(m, x);
  ASSERT_GT(collector.live_nodes(), before_parity);
  collector.keep(kept);
  collector.collect();
  EXPECT_LT(collector.live_nodes(), before_parity);
  EXPECT_GE(collector.live_nodes(), 5u + 3u);  // the variables and the majority
  EXPECT_EQ(truth_table(kept, 5), kept_table);
}

TEST(BddCollector, NodesMadeBeforeTheCollectorAreNeverFreed) {
  bddpp_manager m;
  std::vector<bdd> x = five_variables(m);
  const bdd older = parity(m, x);
  bdd_collector collector(&m);
  const std::size_t older_nodes = collector.live_nodes();
  majority(m, x);
  collector.collect();
  EXPECT_EQ(collector.live_nodes(), older_nodes);
  EXPECT_EQ(truth_table(older, 5), truth_table(parity(m, x), 5));
  EXPECT_TRUE(parity(m, x) == older);
}

TEST(BddCollector, FunctionsBuiltAfterACollectionAreCanonicalAndCorrect) {
  bddpp_manager m;
  std::vector<bdd> x = five_variables(m);
  bdd_collector collector(&m);
  const bdd kept = majority(m, x);
  const std::uint32_t parity_table = truth_table(parity(m, x), 5);
  collector.keep(kept);
  collector.collect();
  // The freed slots are taken again by the new nodes.
  const bdd rebuilt = parity(m, x);
  EXPECT_EQ(truth_table(rebuilt, 5), parity_table);
  EXPECT_TRUE(parity(m, x) == rebuilt);
  EXPECT_TRUE(majority(m, x) == kept);
  const bdd both = m.Bdd_and(kept, rebuilt);
  EXPECT_EQ(truth_table(both, 5), truth_table(kept, 5) & parity_table);
  EXPECT_TRUE(m.Bdd_or(m.Bdd_not(both), kept) == m.Bdd_one());
}

// The global_ids of the nodes under `roots`, the terminal's included; false
// when two of them share one.
bool ids_are_distinct(const std::vector<bdd>& roots) {
  std::set<const bdd_node*> nodes;
  std::vector<const bdd_node*> pending;
  for (const bdd& f : roots) pending.push_back(f.node());
  while (!pending.empty()) {
    const bdd_node* n = pending.back();
    pending.pop_back();
    if (!nodes.insert(n).second || n->var_id < 0) continue;
    pending.push_back(n->then_node);
    pending.push_back(n->else_node);
  }
  std::set<long> ids;
  for (const bdd_node* n : nodes)
    if (!ids.insert(n->global_id).second) return false;
  return true;
}

// A freed slot passes its id on to the node made in it, so that a node's
// id names it among the live nodes, until a node from elsewhere comes in.
TEST(BddCollector, IdsNameTheLiveNodesUntilANodeComesFromElsewhere) {
  bddpp_manager m;
  std::vector<bdd> x = five_variables(m);
  bdd_collector collector(&m);
  const bdd kept = majority(m, x);
  parity(m, x);
  EXPECT_TRUE(bdd_ids_are_unique(&m));
  collector.keep(kept);
  collector.collect();
  const bdd rebuilt = m.Bdd_xor(parity(m, x), x[0]);
  EXPECT_TRUE(ids_are_distinct({kept, rebuilt}));
  EXPECT_TRUE(bdd_ids_are_unique(&m));
  bddpp_manager other(&m);
  const bdd elsewhere = other.Bdd_and(other.Bdd_var_by_index(0), other.Bdd_var_by_index(3));
  m.Map_integrate(elsewhere.node());
  EXPECT_FALSE(bdd_ids_are_unique(&m));
}

TEST(BddCollector, ASmallStoreIsNotWorthCollecting) {
  bddpp_manager m;
  std::vector<bdd> x = five_variables(m);
  bdd_collector collector(&m);
  parity(m, x);
  EXPECT_FALSE(collector.due());
}

// Products of x0..x17 with one of x18..x23: 2^18 products, some 600,000
// nodes, which fill several chunks of the node store.
std::vector<bdd> many_products(bddpp_manager& m, const std::vector<bdd>& x) {
  std::vector<bdd> products;
  for (std::uint32_t subset = 1; subset < (1u << 18); ++subset) {
    bdd product = x[18 + subset % 6];
    for (int i = 17; i >= 0; --i)
      if ((subset >> i & 1) != 0) product = m.Bdd_and(x[i], product);
    products.push_back(product);
  }
  return products;
}

}  // namespace

// Functions of ever new supports (a product of outputs per state) leave
// their support sets behind; a collection past a bound forgets them, and
// the functions alive then, older than the collector or kept, find theirs
// again.
TEST(BddCollector, SupportsAskedForBeforeACollectionAreRightAfterIt) {
  bddpp_manager m;
  std::vector<bdd> x;
  for (int i = 0; i < 24; ++i) x.push_back(m.New_var_last("x" + std::to_string(i)));
  const bdd older = m.Bdd_and(x[3], x[17]);
  EXPECT_EQ(m.set_of_index_depend_on(older), (std::set<long>{3, 17}));
  bdd_collector collector(&m);
  const std::vector<bdd> products = many_products(m, x);
  for (const bdd& product : products) m.set_of_index_depend_on(product);
  const bdd kept = products[5 - 1];
  const std::set<long> kept_support = m.set_of_index_depend_on(kept);
  EXPECT_EQ(kept_support, (std::set<long>{0, 2, 23}));
  collector.keep(kept);
  collector.collect();
  EXPECT_EQ(m.set_of_index_depend_on(kept), kept_support);
  EXPECT_EQ(m.set_of_index_depend_on(older), (std::set<long>{3, 17}));
  EXPECT_EQ(m.set_of_index_depend_on(m.Bdd_or(x[5], x[9])), (std::set<long>{5, 9}));
  EXPECT_TRUE(m.set_of_index_depend_on(m.Bdd_one()).empty());
}

// A collection hands freed slots to the next nodes made: a node in the slot
// of one whose support was asked for has a support of its own.
TEST(BddCollector, ANodeMadeInAFreedSlotHasItsOwnSupport) {
  bddpp_manager m;
  const std::vector<bdd> x = five_variables(m);
  bdd_collector collector(&m);
  const bdd freed = m.Bdd_and(x[0], x[1]);
  EXPECT_EQ(m.set_of_index_depend_on(freed), (std::set<long>{0, 1}));
  const bdd_node* slot = freed.node();
  collector.collect();
  const bdd made = m.Bdd_and(x[3], x[4]);
  ASSERT_EQ(made.node(), slot);
  EXPECT_EQ(m.set_of_index_depend_on(made), (std::set<long>{3, 4}));
  EXPECT_EQ(m.Bdd_depends_on(made, x[0]), 0);
}

// Chunks of the store that two collections find empty go back to the
// system; nodes made later take their slots again before the store grows.
TEST(BddCollector, EmptyChunksGoBackAndAreTakenAgainBeforeTheStoreGrows) {
  bddpp_manager m;
  std::vector<bdd> x;
  for (int i = 0; i < 24; ++i) x.push_back(m.New_var_last("x" + std::to_string(i)));
  bdd_collector collector(&m);
  const bdd kept = m.Bdd_or(m.Bdd_and(x[0], x[7]), x[23]);
  many_products(m, x);
  const std::size_t full_store = bdd_node_store_bytes(&m);
  const long ids_made = m.node_counter;
  std::vector<std::size_t> live;
  for (int round = 0; round < 2; ++round) {
    collector.keep(kept);
    collector.collect();
    live.push_back(collector.live_nodes());
  }
  EXPECT_EQ(live[1], live[0]);
  EXPECT_LT(bdd_node_store_bytes(&m), full_store / 4);
  EXPECT_TRUE(m.Bdd_or(m.Bdd_and(x[0], x[7]), x[23]) == kept);

  const std::vector<bdd> again = many_products(m, x);
  EXPECT_EQ(m.node_counter, ids_made);
  EXPECT_LE(bdd_node_store_bytes(&m), full_store);
  EXPECT_TRUE(bdd_ids_are_unique(&m));
  std::vector<int> values(24, 1);
  for (std::uint32_t subset = 1; subset < (1u << 18); subset += 997) {
    const bdd& product = again[subset - 1];
    EXPECT_EQ(m.Bdd_eval_for_literal(product, values.data()), 1) << subset;
    const int tested = __builtin_ctz(subset);
    values[tested] = 0;
    EXPECT_EQ(m.Bdd_eval_for_literal(product, values.data()), 0) << subset;
    values[tested] = 1;
  }
  EXPECT_TRUE(many_products(m, x) == again);
}
