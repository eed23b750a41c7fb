/*
 * Simplifies functions by fixing variables, and builds quantification and reduction on that. The
 * manager's methods turn their input, a vector of literals, a node or a handle, into a cube edge,
 * and cofactor_by_cube does the work. Recursive results are kept in the kernel's cache under an
 * operation code and the operands. Cubes are built bottom up, so their literals must be listed in
 * increasing index.
 */
#include "bdd/bddpp.h"

#include "bdd/internal/kernel.h"

#include <iostream>
#include <utility>
#include <vector>

using bdd_internal::edge;
using bdd_internal::edge_of;
using bdd_internal::handle_of;
using bdd_internal::index_of;
using bdd_internal::is_constant;

namespace bdd_internal {

namespace {

// The literal at the top of a cube: its value, and the rest of the cube.
bool cube_top_is_positive(edge c) {
  // In a cube one branch of each node is zero. If the then branch is zero, the literal is negative
  // and the cube goes on in the else branch.
  const edge t = then_of(c);
  return !(node_of(t)->var_id < 0 && is_complemented(t));
}

edge cube_rest(edge c) { return cube_top_is_positive(c) ? then_of(c) : else_of(c); }

}  // namespace

// With f = "if a then b else d" and the cube b, in the order a, b, d, the node of a is rebuilt:
// its then branch becomes one, and its else branch d returns unchanged because b lies above it.
// The result is "if a then 1 else d".
edge cofactor_by_cube(bddpp_manager* m, edge f, edge c) {
  if (is_constant(f)) return f;
  // Literals above the top variable of f cannot affect it. Dropping them before the lookup also
  // lets cubes that differ only there share a cache entry.
  const long top = index_of(f);
  while (!is_constant(c) && index_of(c) < top) c = cube_rest(c);
  if (is_constant(c)) return f;
  edge result;
  if (m->kernel->cache_find(op_cofactor, f, c, result)) return result;
  // The cube fixes the top variable, so one branch is taken and no node is made for it.
  if (index_of(c) == top) {
    result = cofactor_by_cube(m, cube_top_is_positive(c) ? then_of(f) : else_of(f), cube_rest(c));
  } else {
    result = make_node(m, top, cofactor_by_cube(m, then_of(f), c),
                       cofactor_by_cube(m, else_of(f), c));
  }
  m->kernel->cache_insert(op_cofactor, f, c, result);
  return result;
}

// Works from the last literal to the first, so each new node sits above the cube built so far. No
// literals give one. For (0, 1), (2, 0) it first makes "if 2 then 0 else 1", then puts variable 0
// above it with zero as else branch.
edge cube_of_literals(bddpp_manager* m, const std::vector<std::pair<long, int>>& literals) {
  edge cube = m->kernel->one;
  const edge zero = m->kernel->zero;
  for (auto literal = literals.rbegin(); literal != literals.rend(); ++literal) {
    cube = literal->second == 1 ? make_node(m, literal->first, cube, zero)
                                : make_node(m, literal->first, zero, cube);
  }
  return cube;
}

// Follows one path on which the function is true and records its literals, 1 for true and 0 for
// false. The link a changes only on else edges, since then edges are plain. For "not a and b" the
// node of a has the terminal as then child and a is -1: it records a as 0, the else link turns the
// sign to 1, and b is recorded as 1.
void literal_path(int a, bdd_node* n, std::vector<std::pair<long, int>>& literals) {
  bdd_node* terminal = n->manager->terminal;
  while (n != terminal) {
    if (n->then_node == terminal && n->else_node == terminal) {
      literals.emplace_back(n->var_id, a == 1 ? 1 : 0);
      return;
    }
    if (n->then_node == terminal) {
      literals.emplace_back(n->var_id, 0);
      a *= n->else_link_type;
      n = n->else_node;
      continue;
    }
    literals.emplace_back(n->var_id, 1);
    n = n->then_node;
  }
}

}  // namespace bdd_internal

namespace {

[[noreturn]] void null_function_error() {
  std::cerr << "Error in Bdd_cube_reduce(): bdd has a Null pointer!" << std::endl;
  bdd_internal::end_process();
}

}  // namespace

// lits is read by index: 1 fixes a variable to true, 2 leaves it free, and other values fix it to
// false. Only the variables f depends on are looked at, which keeps the cube short.
bdd bddpp_manager::Bdd_cofactor_on_support(const bdd& f, const int* lits) {
  if (f.node() == nullptr) null_function_error();
  const edge function = edge_of(f);
  if (is_constant(function)) return f;
  // Reused from call to call: this runs once per equation and condition.
  static thread_local std::vector<std::pair<long, int>> literals;
  // The vector is static, so it still holds the literals of the previous call.
  literals.clear();
  for (long id : *bdd_internal::support_of(this, f.node())) {
    const int value = lits[index_of_id[id]];
    if (value != 2) literals.emplace_back(id, value == 1 ? 1 : 0);
  }
  if (literals.empty()) return f;
  const edge cube = bdd_internal::cube_of_literals(this, literals);
  return handle_of(this, bdd_internal::cofactor_by_cube(this, function, cube));
}

// The result is a node plus the link written to out. lits must have an entry for each of the
// nb_vars indices, whether or not x depends on them.
bdd_node* bddpp_manager::Bdd_cube_reduce(int a, bdd_node* x, int* lits, int& out) {
  if (x == nullptr) null_function_error();
  out = a;
  if (x == terminal) return x;
  // The vector becomes the cube it describes (1 true, 2 free, other false),
  // so the cached cube cofactor does the work.
  std::vector<std::pair<long, int>> literals;
  for (long index = 0; index < nb_vars; ++index) {
    if (lits[index] == 2) continue;
    literals.emplace_back(id_of_index[index], lits[index] == 1 ? 1 : 0);
  }
  const edge cube = bdd_internal::cube_of_literals(this, literals);
  const edge result = bdd_internal::cofactor_by_cube(this, bdd_internal::make_edge(x, a), cube);
  out = bdd_internal::link_of(result);
  return bdd_internal::node_of(result);
}

bdd_node* bddpp_manager::Bdd_cube_reduce(int a, bdd_node* x, int b, bdd_node* c, int& out) {
  if (x == nullptr) null_function_error();
  out = a;
  if (x == terminal) return x;
  if (c == nullptr) {
    std::cerr << "Error in Bdd_cube_reduce(): assertion has a Null pointer!" << std::endl;
    bdd_internal::end_process();
  }
  // A constant has no literals to apply, whatever its link, so x comes back with its own link.
  if (c == terminal) return x;
  edge cube = bdd_internal::make_edge(c, b);
  if (!bdd_internal::is_cube(cube)) {
    // Not a cube: the literals of one of its paths, as the literal vector
    // conversion reads them.
    std::vector<std::pair<long, int>> literals;
    bdd_internal::literal_path(b, c, literals);
    cube = bdd_internal::cube_of_literals(this, literals);
  }
  const edge result = bdd_internal::cofactor_by_cube(this, bdd_internal::make_edge(x, a), cube);
  out = bdd_internal::link_of(result);
  return bdd_internal::node_of(result);
}

bdd bddpp_manager::Bdd_cube_reduce(const bdd& f, const bdd& c) {
  int out = 1;
  bdd_node* n = Bdd_cube_reduce(f.link_type(), f.node(), c.link_type(), c.node(), out);
  return bdd(this, out, n);
}

// Takes the OR of f with v false and f with v true, so v may be a variable or its negation. For f
// = "a and b" and v = a, that is zero or b, hence b. If v is no literal, or f does not depend on
// it, f is returned.
bdd bddpp_manager::Bdd_exist(const bdd& f, const bdd& v) {
  if (!Bdd_is_var(v) && !Bdd_is_negvar(v)) return f;
  if (!Bdd_depends_on(f, v)) return f;
  return Bdd_or(Bdd_cube_reduce(f, Bdd_not(v)), Bdd_cube_reduce(f, v));
}

namespace {

// Replacing a sub-function whose top variable is not kept by one is exact:
// a non-constant function is satisfiable.
edge keep_first(bddpp_manager* m, edge f, long n) {
  if (is_constant(f)) return f;
  // The variables are ordered, so nothing below this point is kept either. For f = "a and b" with
  // a at index 0 and n = 1, b becomes one and the result is a.
  if (index_of(f) >= n) return m->kernel->one;
  edge result;
  if (m->kernel->cache_find(bdd_internal::op_keep_first, f, static_cast<std::uintptr_t>(n), result))
    return result;
  result = bdd_internal::make_node(m, index_of(f), keep_first(m, bdd_internal::then_of(f), n),
                                   keep_first(m, bdd_internal::else_of(f), n));
  m->kernel->cache_insert(bdd_internal::op_keep_first, f, static_cast<std::uintptr_t>(n), result);
  return result;
}

}  // namespace

bdd bddpp_manager::Bdd_keep_first_variables(const bdd& f, long n) {
  return handle_of(this, keep_first(this, edge_of(f), n));
}

bdd bddpp_manager::Bdd_reduce(const bdd& f, const bdd& g) {
  // A constant g has no variables, so it returns f here and never reaches the loop.
  if (!exists_common_variables(f, g)) return f;
  if (Bdd_is_cube(g)) return Bdd_cube_reduce(f, g);
  const edge f_edge = edge_of(f);
  const edge g_edge = edge_of(g);
  edge cached;
  if (kernel->cache_find(bdd_internal::op_reduce, f_edge, g_edge, cached)) return handle_of(this, cached);
  // Splits g into cubes: each round takes one from h, ANDs the cofactor of f by that cube into r,
  // and removes the cube from h. The loop ends when h is zero, that is, when all of g has been
  // covered.
  bdd r = Bdd_one();
  bdd h = g;
  while (!Bdd_is_zero_tautologic(h)) {
    const bdd c = Bdd_satisfy(h);
    if (!Bdd_is_cube(c)) {
      std::cerr << "ERREUR sur !!!" << std::endl;
      Print_bdd_structure(std::cerr, c);
      bdd_internal::end_process();
    }
    r = Bdd_and(r, Bdd_cube_reduce(f, c));
    h = Bdd_and(h, Bdd_not(c));
  }
  // Stored under the two original operands; h has been used up by now.
  kernel->cache_insert(bdd_internal::op_reduce, f_edge, g_edge, edge_of(r));
  return r;
}
