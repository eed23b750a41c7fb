/*
 * Answers which variables a function depends on. The answers come from support_of, which gives a
 * node's variable ids in increasing order; links play no part, since a function and its negation
 * depend on the same variables. Methods that speak of indices translate each id through
 * index_of_id. A handle that is empty or of another manager gets a message and an empty or zero
 * answer, except in Depends_on_exactly, which just returns false.
 */
#include "bdd/bddpp.h"

#include "bdd/internal/kernel.h"

#include <iostream>

using bdd_internal::support_of;

// Tests only the top variable of y, so y is meant to be a variable or its negation.
int bddpp_manager::Bdd_node_depends_on(bdd_node* x, bdd_node* y) {
  if (x == nullptr || y == nullptr || x->manager != this || y->manager != this) {
    std::cerr << "Error in bddpp_manager::Bdd_node_depends_on():  bad Bdd manager or bdd(s) not "
                 "initialized!"
              << std::endl;
    return 0;
  }
  // Equal top variables settle it without fetching the support; two constants also count as equal
  // here.
  if (x->var_id == y->var_id) return 1;
  if (x == terminal) return 0;
  return support_of(this, x)->count(y->var_id);
}

int bddpp_manager::Bdd_depends_on(const bdd& f, const bdd& g) {
  return Bdd_node_depends_on(f.node(), g.node());
}

// An index out of range gives 0 without a message.
int bddpp_manager::Variable_awaited(const bdd& f, long index) {
  if (index < 0 || index >= nb_vars) return 0;
  return Bdd_depends_on(f, Bdd_var_by_index(index));
}

namespace {

// The support of a handle of this manager, or null after the warning.
const bdd_support* checked_support(bddpp_manager* m, const bdd& f) {
  // Both the handle and its node must belong to m, because ids have a meaning only within one
  // manager.
  if (f.manager_ref() != m || f.node() == nullptr || f.node()->manager != m) {
    std::cerr << "Warning: call  bddpp_manager::set_of_index_depend_on() with a bad manager"
              << std::endl;
    return nullptr;
  }
  return support_of(m, f.node());
}

}  // namespace

std::set<long> bddpp_manager::set_of_id_depend_on(const bdd& f) {
  const bdd_support* support = checked_support(this, f);
  if (support == nullptr) return {};
  return std::set<long>(support->begin(), support->end());
}

// Indices grow with ids (variables are only appended), so each insertion
// goes at the end.
std::set<long> bddpp_manager::set_of_index_depend_on(const bdd& f) {
  std::set<long> indices;
  const bdd_support* support = checked_support(this, f);
  if (support == nullptr) return indices;
  for (long id : *support) indices.insert(indices.end(), index_of_id[id]);
  return indices;
}

void bddpp_manager::Indices_depend_on(const bdd& f, std::vector<long>& indices) {
  indices.clear();
  const bdd_support* support = checked_support(this, f);
  if (support == nullptr) return;
  for (long id : *support) indices.push_back(index_of_id[id]);
}

namespace {

template <typename Iterator>
bool support_is(bddpp_manager* m, const bdd& f, Iterator index, std::size_t count) {
  if (f.manager_ref() != m || f.node() == nullptr || f.node()->manager != m) return false;
  const bdd_support* support = support_of(m, f.node());
  // Comparing the sizes first keeps the loop from running the iterator past the end of the
  // caller's indices.
  if (static_cast<std::size_t>(support->size) != count) return false;
  for (long id : *support)
    if (m->index_of_id[id] != *index++) return false;
  return true;
}

}  // namespace

bool bddpp_manager::Depends_on_exactly(const bdd& f, const std::set<long>& indices) {
  return support_is(this, f, indices.begin(), indices.size());
}

// The indices must be in increasing order, since they are compared position by position: 3, 1 does
// not match a support of 1, 3.
bool bddpp_manager::Depends_on_exactly(const bdd& f, const long* indices, std::size_t count) {
  return support_is(this, f, indices, count);
}

// out needs room for nb_vars entries. They are zeroed first, so a bad handle leaves them all 0.
void bddpp_manager::Present_variables(const bdd& f, int* out) {
  for (long i = 0; i < nb_vars; ++i) out[i] = 0;
  for (long index : set_of_index_depend_on(f)) out[index] = 1;
}

int bddpp_manager::exists_common_variables(const bdd& f, const bdd& g) {
  const bdd_support* x = checked_support(this, f);
  const bdd_support* y = checked_support(this, g);
  if (x == nullptr || y == nullptr) return 0;
  // Two nodes may share one support object; then any variable in it is common to both.
  if (x == y) return x->empty() ? 0 : 1;
  const long* i = x->begin();
  const long* j = y->begin();
  // Walks both sorted lists together, always advancing the smaller id, as it can no longer match.
  // For 0, 4 and 2, 4 it passes 0, then 2, and stops at 4 with 1.
  while (i != x->end() && j != y->end()) {
    if (*i == *j) return 1;
    if (*i < *j)
      ++i;
    else
      ++j;
  }
  return 0;
}
