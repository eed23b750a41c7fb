// Simplification of a forest under a condition and substitution of the
// equations that became constant.
//
// A cofactor by a cube goes through one literal vector filled once per call
// and Bdd_cofactor_by_literals, or, for a single constant, through the cube
// of its one literal: the cost follows the equation, not the variable count.
// Per equation, anything that walks all the variables would make the
// per-state hot path quadratic.

#include "expr/Bddexpression.h"

#include "util/list_helpers.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <vector>

bdd Bdd_cofactor_by_literals(const bdd& f, int* lits) {
  bddpp_manager* manager = f.manager_ref();
  if (manager == nullptr || f.node() == nullptr || manager->Bdd_is_tautology(f)) return f;
  // Under a state or a condition most equations are constant: evaluating f
  // tells so without making the nodes of a cofactor.
  switch (manager->Bdd_eval_for_literal(f, lits)) {
    case 0:
      return manager->Bdd_zero();
    case 1:
      return manager->Bdd_one();
  }
  // Only the entries of f's own variables matter: the package's literal
  // vector form of Bdd_cube_reduce reads every entry of the vector, which
  // would make each call cost the variable count.
  return manager->Bdd_cofactor_on_support(f, lits);
}

std::vector<std::pair<long, int>> cube_literal_list(const bdd& c) {
  std::vector<std::pair<long, int>> literals;
  bddpp_manager* manager = c.manager_ref();
  bdd_node* node = c.node();
  if (manager == nullptr || node == nullptr) return literals;
  int link = c.link_type();
  while (node != manager->terminal) {
    long index = manager->index_of_id[node->var_id];
    bool then_is_zero = node->then_node == manager->terminal && link == -1;
    if (then_is_zero) {
      literals.emplace_back(index, 0);
      link *= node->else_link_type;
      node = node->else_node;
    } else {
      literals.emplace_back(index, 1);
      node = node->then_node;
    }
  }
  return literals;
}

namespace {

// set_of_index_used_variables into a vector that keeps its storage.
void used_variables(const Bddexpression& equation, std::vector<long>& used) {
  used.assign(equation.dependances.begin(), equation.dependances.end());
  if (equation.wood == nullptr || equation.wood->manager == nullptr ||
      equation.BddVar.node() == nullptr)
    return;
  long own = equation.wood->manager->Bdd_if_index(equation.BddVar);
  auto at = std::lower_bound(used.begin(), used.end(), own);
  if (at == used.end() || *at != own) used.insert(at, own);
}

// Calls visit on each index of the sorted `a` that is not in the sorted `b`.
template <typename Visit>
void for_each_missing(const std::vector<long>& a, const std::vector<long>& b, Visit visit) {
  auto j = b.begin();
  for (long index : a) {
    while (j != b.end() && *j < index) ++j;
    if (j == b.end() || *j != index) visit(index);
  }
}

}  // namespace

void Bddexpressionwood::reduce_expressions(bdd c) {
  std::list<int> keep;
  reduce_expressions(c, keep);
}

void Bddexpressionwood::reduce_expressions(bdd c, std::list<int>& keep) {
  const bool by_literals = manager->Bdd_is_cube(c) && !manager->Bdd_is_tautology(c);
  // Reused from call to call: the exploration simplifies a forest per state.
  static thread_local std::vector<int> literals;
  static thread_local std::vector<long> before, after;
  if (by_literals) {
    literals.assign(manager->nb_vars, 2);
    for (const auto& literal : cube_literal_list(c)) literals[literal.first] = literal.second;
  }
  for (long i : defined) {
    Bddexpression* equation = i < nb_bdd_vars ? exp_table[i] : nullptr;
    if (equation == nullptr || equation->BddExp.node() == nullptr) continue;
    const bdd simplified = by_literals
                               ? Bdd_cofactor_by_literals(equation->BddExp, literals.data())
                               : manager->Bdd_reduce(equation->BddExp, c);
    // An equation that the condition leaves alone, with dependances up to
    // date, keeps its variables: nothing to recompute.
    if (simplified == equation->BddExp && equation->Abstraction == 0 &&
        manager->Depends_on_exactly(simplified, equation->dependances.data(),
                                    equation->dependances.size())) {
      update_bdd_vars();
      continue;
    }
    used_variables(*equation, before);
    equation->BddExp = simplified;
    equation->build_normal_dependances();
    used_variables(*equation, after);
    if (after == before) continue;
    for_each_missing(after, before, [&](long gained) { add_user(gained, i); });
    for_each_missing(before, after, [&](long lost) { remove_user(lost, i); });
  }
  constants_propagation(keep);
}

void Bddexpressionwood::constants_propagation() {
  std::list<int> keep;
  constants_propagation(keep);
}

// Repeated passes over `defined` until nothing changes would reach the same
// fixpoint, whatever the order of the substitutions (cofactors commute), but
// a chain laid out against the index order would take one pass per link. The
// worklist examines an index again only when its right member has changed.
void Bddexpressionwood::constants_propagation(std::list<int>& keep) {
  auto substitutable = [&](long i) {
    if (i < 0 || i >= nb_bdd_vars) return false;
    Bddexpression* equation = exp_table[i];
    return equation != nullptr && !users[i].empty() && equation->Abstraction == 0 &&
           equation->BddExp.node() != nullptr && manager->Bdd_is_tautology(equation->BddExp);
  };
  // The smallest pending index first; `queued` keeps an index in the heap
  // once at a time.
  std::priority_queue<long, std::vector<long>, std::greater<long>> pending;
  std::vector<char> queued(nb_bdd_vars, 0);
  auto push = [&](long i) {
    if (queued[i]) return;
    queued[i] = 1;
    pending.push(i);
  };
  for (long i : defined)
    if (substitutable(i)) push(i);

  bool any_removed = false;
  std::vector<char> removed;
  while (!pending.empty()) {
    long i = pending.top();
    pending.pop();
    queued[i] = 0;
    if (!substitutable(i)) continue;
    Bddexpression* equation = exp_table[i];
    // One variable is fixed at a time: its literal is the whole cube.
    const bdd variable = manager->Bdd_var_by_index(i);
    const bdd literal = manager->Bdd_is_tautology(equation->BddExp, 1) ? variable
                                                                        : manager->Bdd_not(variable);
    for (long user : users[i]) {
      Bddexpression* user_equation = user < nb_bdd_vars ? exp_table[user] : nullptr;
      if (user_equation == nullptr || user_equation->Abstraction != 0 ||
          user_equation->BddExp.node() == nullptr)
        continue;
      const bdd& f = user_equation->BddExp;
      if (!manager->Bdd_is_tautology(f) && manager->Bdd_depends_on(f, variable))
        user_equation->BddExp = manager->Bdd_cube_reduce(f, literal);
      user_equation->internal_build_dependances();
      if (user != i && substitutable(user)) push(user);
    }
    if (!item_in(keep, equation->UserType)) {
      spare_equations.push_back(equation);
      exp_table[i] = nullptr;
      if (!any_removed) removed.assign(nb_bdd_vars, 0);
      any_removed = true;
      removed[i] = 1;
    }
    users[i].clear();
  }
  if (any_removed) defined.remove_if([&](long i) { return i < nb_bdd_vars && removed[i]; });
  internal_global_build_dependances();
}

int Bddexpressionwood::global_tautology() {
  constants_propagation();
  return all_constant();
}

int Bddexpressionwood::all_constant() const {
  for (long i : defined) {
    const Bddexpression* equation = i < nb_bdd_vars ? exp_table[i] : nullptr;
    if (equation == nullptr) continue;
    if (equation->BddExp.node() == nullptr || !manager->Bdd_is_tautology(equation->BddExp))
      return 0;
  }
  return 1;
}
