/*
 * Computes conjunctions by recursion on complement edges and derives other Boolean operators and
 * tests from them and from the canonical form of the nodes. The handle forms of Bdd_and and Bdd_or
 * unpack link type and node for the node forms, which reject null nodes, run the edge recursion
 * and check the level of the result. Xor, xnor and if-then-else are composed of these, so an empty
 * handle given to them meets the same null check. Negation only flips the link type.
 */
#include "bdd/bddpp.h"

#include "bdd/internal/kernel.h"

#include <iostream>
#include <utility>

using bdd_internal::edge;
using bdd_internal::handle_of;
using bdd_internal::index_of;

namespace bdd_internal {

// Splits both operands on the smaller top index, conjoins the then and else cofactors separately
// and joins the results with make_node. For x0 . x1 the top index is 0, the then side is one . x1
// = x1 and the else side zero . x1 = zero, which gives x0 ? x1 : zero.
edge and_edges(bddpp_manager* m, edge f, edge g) {
  const edge one = m->kernel->one;
  if (f == one) return g;
  if (g == one) return f;
  const edge zero = m->kernel->zero;
  if (f == zero || g == zero) return zero;
  if (f == g) return f;
  // Flipping the lowest bit of an edge complements it, and f . !f is zero.
  if (f == (g ^ 1)) return zero;
  // Ordering the operands lets f . g and g . f share one cache entry; it has to precede both the
  // lookup and the insertion.
  if (f > g) std::swap(f, g);
  edge result;
  if (m->kernel->cache_find(op_and, f, g, result)) return result;
  const long f_index = index_of(f);
  const long g_index = index_of(g);
  const long top = f_index < g_index ? f_index : g_index;
  // An operand whose top variable lies lower in the order does not depend on the top one and
  // enters both branches unchanged.
  const edge f_then = f_index == top ? then_of(f) : f;
  const edge f_else = f_index == top ? else_of(f) : f;
  const edge g_then = g_index == top ? then_of(g) : g;
  const edge g_else = g_index == top ? else_of(g) : g;
  const edge t = and_edges(m, f_then, g_then);
  const edge e = and_edges(m, f_else, g_else);
  result = make_node(m, top, t, e);
  m->kernel->cache_insert(op_and, f, g, result);
  return result;
}

}  // namespace bdd_internal

namespace {

// Only an inconsistent node store can put the result above both operands.
void check_result_level(bddpp_manager* m, const char* operation, int a, bdd_node* x, int b,
                        bdd_node* y, edge result) {
  const long x_index = x->var_id < 0 ? -1 : x->var_id;
  const long y_index = y->var_id < 0 ? -1 : y->var_id;
  bdd_node* r = bdd_internal::node_of(result);
  if (r == m->terminal) return;
  const long r_index = r->var_id;
  // With operands at 3 and 5, a result at 2 is reported and one at 3 passes. A constant operand
  // counts as -1, which no result index is below, so the check then passes.
  if (!(r_index < x_index && r_index < y_index)) return;
  std::cerr << "INTERNAL ERROR in " << operation << "(): result has an index (" << r_index
            << ") less than the operands (" << x_index << ") and (" << y_index << ")!" << std::endl;
  // Numbering skips marked nodes, so a stale mark would leave a node without its number. The
  // nested calls number x, then y, then the result, and a shared node keeps its first number.
  m->Bdd_global_clear_marks();
  m->Bdd_incremental_id(r, m->Bdd_incremental_id(y, m->Bdd_incremental_id(x, 0)));
  m->Bdd_clear_marks(x);
  m->Bdd_clear_marks(y);
  m->Bdd_clear_marks(r);
  std::cerr << std::endl << std::endl;
  std::cerr << "x= " << (a == -1 ? "NOT" : "") << std::endl;
  m->Print_bdd_structure_loc(std::cerr, 5, x);
  std::cerr << "y=" << (b == -1 ? "NOT" : "") << std::endl;
  m->Print_bdd_structure_loc(std::cerr, 5, y);
  std::cerr << "result=" << (bdd_internal::is_complemented(result) ? "NOT" : "") << std::endl;
  m->Print_bdd_structure_loc(std::cerr, 5, r);
  bdd_internal::end_process();
}

}  // namespace

bdd_node* bddpp_manager::Bdd_and(int a, bdd_node* x, int b, bdd_node* y, int& out) {
  if (x == nullptr || y == nullptr) {
    std::cerr << "ERROR: call bddpp_manager::Bdd_and() with null reference" << std::endl;
    std::cerr << "Bdd_and(" << static_cast<const void*>(x) << "," << static_cast<const void*>(y)
              << ")" << std::endl;
    bdd_internal::end_process();
  }
  const edge result = bdd_internal::and_edges(this, bdd_internal::make_edge(x, a),
                                              bdd_internal::make_edge(y, b));
  check_result_level(this, "Bdd_and", a, x, b, y, result);
  out = bdd_internal::link_of(result);
  return bdd_internal::node_of(result);
}

bdd_node* bddpp_manager::Bdd_or(int a, bdd_node* x, int b, bdd_node* y, int& out) {
  if (x == nullptr || y == nullptr) {
    std::cerr << "ERROR: call bddpp_manager::Bdd_or() with null reference" << std::endl;
    bdd_internal::end_process();
  }
  const edge result = bdd_internal::or_edges(this, bdd_internal::make_edge(x, a),
                                             bdd_internal::make_edge(y, b));
  check_result_level(this, "Bdd_or", a, x, b, y, result);
  out = bdd_internal::link_of(result);
  return bdd_internal::node_of(result);
}

bdd bddpp_manager::Bdd_and(const bdd& f, const bdd& g) {
  int out = 1;
  bdd_node* n = Bdd_and(f.link_type(), f.node(), g.link_type(), g.node(), out);
  return bdd(this, out, n);
}

bdd bddpp_manager::Bdd_or(const bdd& f, const bdd& g) {
  int out = 1;
  bdd_node* n = Bdd_or(f.link_type(), f.node(), g.link_type(), g.node(), out);
  return bdd(this, out, n);
}

// An empty handle stays empty, its link type 0 being its own negation.
bdd bddpp_manager::Bdd_not(const bdd& f) { return bdd(f.manager_ref(), -f.link_type(), f.node()); }

bdd bddpp_manager::Bdd_then(const bdd& f) {
  bdd_node* n = f.node();
  // The link type is not looked at, so the constant zero also gives one here.
  if (n == terminal) return Bdd_one();
  return bdd(this, f.link_type(), n->then_node);
}

bdd bddpp_manager::Bdd_else(const bdd& f) {
  bdd_node* n = f.node();
  if (n == terminal) return Bdd_one();
  // The signs of the handle and of the else edge multiply. For !x0 both are -1, so the cofactor at
  // 0 is +1 on the terminal, the constant one.
  return bdd(this, f.link_type() * n->else_link_type, n->else_node);
}

bdd bddpp_manager::Bdd_xor(const bdd& f, const bdd& g) {
  return Bdd_or(Bdd_and(f, Bdd_not(g)), Bdd_and(Bdd_not(f), g));
}

bdd bddpp_manager::Bdd_xnor(const bdd& f, const bdd& g) { return Bdd_not(Bdd_xor(f, g)); }

bdd bddpp_manager::Bdd_ite(const bdd& f, const bdd& g, const bdd& h) {
  return Bdd_or(Bdd_and(f, g), Bdd_and(Bdd_not(f), h));
}

bdd bddpp_manager::Bdd_ite(int link, long index, const bdd& g, const bdd& h) {
  bdd f;
  if (index == -1) {
    // The constant selects an operand: link 1 yields g and link -1 yields h.
    f = bdd(this, link, terminal);
  } else if (index >= 0 && index < nb_vars) {
    f = bdd(this, link, var_nodes[id_of_index[index]]);
  } else {
    std::cerr << "ERROR: abnormal index in bddpp_manager::Bdd_ite()" << std::endl;
    // The null node makes the Bdd_and calls inside Bdd_ite stop on their null check.
    f = bdd(this, link, nullptr);
  }
  return Bdd_ite(f, g, h);
}

// Canonical handles: equal functions are equal handles, so no XNOR is built.
int bddpp_manager::Bdd_equiv(const bdd& f, const bdd& g) {
  // Empty handles are sent through Bdd_xnor to reach the null check of Bdd_and; comparing them
  // directly would call two of them equal.
  if (f.node() == nullptr || g.node() == nullptr) return Bdd_is_one_tautologic(Bdd_xnor(f, g));
  return f == g ? 1 : 0;
}

int bddpp_manager::Bdd_imply(const bdd& f, const bdd& g) {
  // f implies g exactly when !f + g is one; the disjunction is really built, unlike in Bdd_equiv.
  return Bdd_is_one_tautologic(Bdd_or(Bdd_not(f), g));
}

int bddpp_manager::Bdds_excl(const bdd& f, const bdd& g) {
  return Bdd_is_zero_tautologic(Bdd_and(f, g));
}

int bddpp_manager::Bdd_is_one_tautologic(const bdd& f) {
  return f.link_type() == 1 && f.node() == terminal ? 1 : 0;
}

int bddpp_manager::Bdd_is_zero_tautologic(const bdd& f) {
  return f.link_type() == -1 && f.node() == terminal ? 1 : 0;
}

int bddpp_manager::Bdd_is_tautology(const bdd& f, int v) {
  return v == 0 ? Bdd_is_zero_tautologic(f) : Bdd_is_one_tautologic(f);
}

int bddpp_manager::Bdd_is_tautology(const bdd& f) { return f.node() == terminal ? 1 : 0; }

namespace {

bool is_variable_node(const bdd_node* n, const bdd_node* terminal) {
  // A literal's node leads to one through its plain then edge and to zero through its complemented
  // else edge. !x uses the same node, so the handle's link type tells the two literals apart.
  return n != nullptr && n != terminal && n->then_node == terminal && n->else_node == terminal &&
         n->else_link_type == -1;
}

}  // namespace

int bddpp_manager::Bdd_is_var(const bdd& f) {
  return is_variable_node(f.node(), terminal) && f.link_type() == 1 ? 1 : 0;
}

int bddpp_manager::Bdd_is_negvar(const bdd& f) {
  return is_variable_node(f.node(), terminal) && f.link_type() == -1 ? 1 : 0;
}

int bddpp_manager::Bdd_is_cube(const bdd& f) {
  return bdd_internal::is_cube(bdd_internal::edge_of(f)) ? 1 : 0;
}

namespace bdd_internal {

// Follows a single path, as each node of a cube must have one zero child. For x0 . !x1 the else
// side of x0 is zero, then the then side of !x1 is zero, and the walk ends on one. For x0 + x1
// neither child of x0 is zero, so the answer is false. Zero itself also answers true, so a caller
// that needs a satisfiable cube must exclude it first.
bool is_cube(edge f) {
  while (!is_constant(f)) {
    const edge t = then_of(f);
    const edge e = else_of(f);
    const bool then_is_zero = node_of(t)->var_id < 0 && is_complemented(t);
    const bool else_is_zero = node_of(e)->var_id < 0 && is_complemented(e);
    if (then_is_zero)
      f = e;
    else if (else_is_zero)
      f = t;
    else
      return false;
  }
  return true;
}

}  // namespace bdd_internal
