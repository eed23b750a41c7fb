/*
 * Turns functions into products of literals and back, and evaluates functions under partial
 * assignments. Assignments travel as an int array with one entry per variable, addressed by index:
 * 1 is the positive literal, 0 the negative, 2 none. Nodes carry variable ids instead, so
 * index_of_id and id_of_index translate between the two. Evaluation shares the kernel's cache and
 * takes a fresh epoch for each outer call.
 */
#include "bdd/bddpp.h"

#include "bdd/internal/kernel.h"

#include <algorithm>
#include <iostream>
#include <utility>
#include <vector>

using bdd_internal::edge;
using bdd_internal::handle_of;

namespace {

[[noreturn]] void one_sat_null_error() {
  std::cerr << "ERROR: call bddpp_manager::Bdd_OneSat() with null reference" << std::endl;
  bdd_internal::end_process();
}

}  // namespace

// The path goes to the then child unless that child is the constant zero; a
// non-constant node is never zero, so the path never has to come back.
bdd bddpp_manager::Bdd_satisfy(const bdd& f) {
  bdd_node* n = f.node();
  if (n == nullptr) one_sat_null_error();
  std::vector<std::pair<long, int>> literals;
  edge e = bdd_internal::edge_of(f);
  // A constant f skips the loop, so zero and one give the same empty list; Bdd_sop_0 therefore
  // tests for zero before it calls.
  while (!bdd_internal::is_constant(e)) {
    const edge t = bdd_internal::then_of(e);
    if (t == kernel->zero) {
      literals.emplace_back(bdd_internal::index_of(e), 0);
      e = bdd_internal::else_of(e);
    } else {
      literals.emplace_back(bdd_internal::index_of(e), 1);
      e = t;
    }
  }
  return handle_of(this, bdd_internal::cube_of_literals(this, literals));
}

// The sign a gathers the link types along the path, and the terminal counts as true when a is 1.
// For !x, a starts at -1: the then side fails, the else link makes it 1, and lits holds 0 for x.
// Entries of variables off the path are not written, so the caller must preset them.
int bddpp_manager::Bdd_OneSat(bdd_node* n, int a, int* lits) {
  if (n == nullptr) one_sat_null_error();
  if (n == terminal) return a == 1 ? 1 : 0;
  const long index = index_of_id[n->var_id];
  lits[index] = 1;
  if (Bdd_OneSat(n->then_node, a, lits)) return 1;
  lits[index] = 0;
  return Bdd_OneSat(n->else_node, a * n->else_link_type, lits);
}

bdd bddpp_manager::Literals_to_bdd(int* lits) {
  std::vector<std::pair<long, int>> literals;
  for (long index = 0; index < nb_vars; ++index) {
    if (lits[index] == 0 || lits[index] == 1) literals.emplace_back(id_of_index[index], lits[index]);
  }
  return handle_of(this, bdd_internal::cube_of_literals(this, literals));
}

void bddpp_manager::Bdd_to_literals(const bdd& f, int* lits) {
  Bdd_node_to_literals(f.link_type(), f.node(), lits);
}

std::vector<long> bddpp_manager::Bdd_cube_variables(const bdd& f) {
  std::vector<std::pair<long, int>> literals;
  if (f.node() != nullptr) bdd_internal::literal_path(f.link_type(), f.node(), literals);
  std::vector<long> indexes;
  indexes.reserve(literals.size());
  for (const auto& literal : literals) indexes.push_back(index_of_id[literal.first]);
  // Sorting follows the translation to indexes, so the order of the path does not matter.
  std::sort(indexes.begin(), indexes.end());
  return indexes;
}

void bddpp_manager::Bdd_node_to_literals(int a, bdd_node* n, int* lits) {
  // Filled before the early returns, so a null node or the constant zero leaves 2 everywhere.
  for (long index = 0; index < nb_vars; ++index) lits[index] = 2;
  if (n == nullptr) {
    std::cerr << "Warning: bddpp_manager::Bdd_node_to_literals() call with a NULL bdd node !"
              << std::endl;
    return;
  }
  if (n == terminal) {
    if (a != 1) return;
    std::cerr << "ERROR in  bddpp_manager::Bdd_node_to_literals() :" << std::endl;
    std::cerr << "constant 1 is not a literal ..." << std::endl;
    bdd_internal::end_process();
  }
  std::vector<std::pair<long, int>> literals;
  bdd_internal::literal_path(a, n, literals);
  for (const auto& literal : literals) lits[index_of_id[literal.first]] = literal.second;
}

namespace {

[[noreturn]] void unknown_type_error() {
  std::cerr << "error in bddpp_manager::Bdd_eval(): unknown bdd type ..." << std::endl;
  bdd_internal::end_process();
}

}  // namespace

namespace bdd_internal {

int evaluate_under_literals(bddpp_manager* m, edge f, const int* lits, std::uintptr_t epoch) {
  for (;;) {
    bdd_node* n = bdd_internal::node_of(f);
    if (n == m->terminal) return bdd_internal::is_complemented(f) ? 0 : 1;
    if (n->manager == nullptr || n->var_id < 0 || n->var_id >= m->nb_vars) unknown_type_error();
    const int value = lits[m->index_of_id[n->var_id]];
    if (value == 1) {
      f = bdd_internal::then_of(f);
      continue;
    }
    // Any value but 1 and 2 counts as 0 here.
    if (value != 2) {
      f = bdd_internal::else_of(f);
      continue;
    }
    // Only nodes with a free variable branch, so only they are cached; assigned ones just advance
    // the loop.
    std::uintptr_t cached;
    if (m->kernel->cache_find(bdd_internal::op_eval, f, epoch, cached)) return static_cast<int>(cached);
    int result = evaluate_under_literals(m, bdd_internal::then_of(f), lits, epoch);
    // The sides must agree: with x free and y = 0, x.y gives 0 on both, hence 0; with y = 1 they
    // differ, hence 2. A then side of 2 settles it without the else side.
    if (result != 2 && evaluate_under_literals(m, bdd_internal::else_of(f), lits, epoch) != result)
      result = 2;
    m->kernel->cache_insert(bdd_internal::op_eval, f, epoch, static_cast<std::uintptr_t>(result));
    return result;
  }
}

}  // namespace bdd_internal

int bddpp_manager::Bdd_eval_for_literal(const bdd& f, int* lits) {
  if (f.node() == nullptr) unknown_type_error();
  // The cache key holds no literals, so without a new epoch results for an earlier array would be
  // found again.
  const std::uintptr_t epoch = static_cast<std::uintptr_t>(++kernel->eval_epoch);
  return bdd_internal::evaluate_under_literals(this, bdd_internal::edge_of(f), lits, epoch);
}
