// The input conditions of a state: the input space split until every
// equation is constant under each part.

#include "automaton/b_automaton.h"
#include "bdd/collector.h"

#include <deque>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using literal_list = std::vector<std::pair<long, int>>;

struct pending_condition {
  bdd condition;
  std::string text;
};

// Puts the automaton forest's manager_shared back on every way out.
class shared_manager_scope {
 public:
  explicit shared_manager_scope(Bddexpressionwood* wood) : wood(wood), saved(wood->manager_shared) {
    wood->manager_shared = 1;
  }
  ~shared_manager_scope() { wood->manager_shared = saved; }
  shared_manager_scope(const shared_manager_scope&) = delete;
  shared_manager_scope& operator=(const shared_manager_scope&) = delete;

 private:
  Bddexpressionwood* wood;
  int saved;
};

// The examination of one condition m. It stands for h = m . D, D being the
// product of the values decided so far for the equations, and answers
// l = Bdd_reduce(f, h) for each equation.
//
// When m mentions no variable that an equation defines, h is never built:
// D lives in a literal vector, and so do the literals of m when m is a cube,
// so that each answer costs one cofactor of f rather than a walk along the
// whole of h, which grows with every decided equation. When m is not a cube,
// the cubes that Bdd_reduce would peel off h are those peeled off m, each
// extended by D, in the same order, so they are peeled once per condition.
// Otherwise (only a combinational loop leads there) h is built as written.
class condition_examination {
 public:
  condition_examination(bddpp_manager* manager, const std::vector<char>& defined_by_equation,
                        long first_input, long input_count)
      : manager(manager),
        defined_by_equation(defined_by_equation),
        first_input(first_input),
        input_count(input_count),
        literals(manager->nb_vars, 2) {}

  void start(const bdd& condition) {
    m = condition;
    h = condition;
    cubes.clear();
    explicit_h = mentions_defined_variable(condition);
    single_cube = manager->Bdd_is_cube(condition) != 0;
    if (explicit_h) return;
    if (single_cube) {
      set_literals(cube_literal_list(condition));
      return;
    }
    bdd rest = condition;
    while (!manager->Bdd_is_tautology(rest, 0)) {
      bdd cube = manager->Bdd_satisfy(rest);
      cubes.push_back(cube_literal_list(cube));
      rest = manager->Bdd_and(rest, manager->Bdd_not(cube));
    }
  }

  void finish() {
    for (long index : touched) literals[index] = 2;
    touched.clear();
  }

  /// l = Bdd_reduce(f, h).
  bdd restricted(const bdd& f) {
    // h is empty when the literals of m on defined variables contradict the
    // values their equations gave (a combinational loop): every equation is
    // then constant on h, and no split of m could be proper.
    if (explicit_h) return manager->Bdd_is_tautology(h, 0) ? h : manager->Bdd_reduce(f, h);
    if (single_cube) return Bdd_cofactor_by_literals(f, literals.data());
    cube_cofactors.clear();
    bdd conjunction = manager->Bdd_one();
    for (const literal_list& cube : cubes) {
      cube_cofactors.push_back(cofactor_under_cube(f, cube));
      conjunction = manager->Bdd_and(conjunction, cube_cofactors.back());
    }
    return conjunction;
  }

  /// For a constant l = restricted(f): whether f really has that value on
  /// the whole of h. The conjunction of the cofactors over the cubes of h
  /// can be 0 while f is 1 on some of them.
  bool confirmed_constant(const bdd& f, const bdd& l) {
    if (explicit_h) {
      bdd value_is_wrong = manager->Bdd_is_tautology(l, 1) ? manager->Bdd_not(f) : f;
      return manager->Bdds_excl(value_is_wrong, h) != 0;
    }
    if (single_cube) return true;
    for (const bdd& cofactor : cube_cofactors)
      if (cofactor != l) return false;
    return true;
  }

  /// h := h . x for value 1, h . !x for value 0.
  void decide(long index, const bdd& x, int value) {
    if (explicit_h) {
      h = manager->Bdd_and(h, value == 1 ? x : manager->Bdd_not(x));
      return;
    }
    literals[index] = value;
    touched.push_back(index);
  }

  /// The e on which m is split when f is not constant on h (l =
  /// restricted(f)); both m . e and m . !e are non-empty.
  bdd splitting_implicant(const bdd& f, const bdd& l) {
    if (!manager->Bdd_is_tautology(l)) {
      bdd e = manager->Bdd_one_implicant(l);
      if (splits_m(e)) return e;
    }
    // The first cube of h, in the order Bdd_reduce peels them, under which
    // f is not constant.
    literal_list first_cube;
    if (explicit_h) {
      bdd rest = h;
      bool first = true;
      while (!manager->Bdd_is_tautology(rest, 0)) {
        bdd cube = manager->Bdd_satisfy(rest);
        if (first) first_cube = cube_literal_list(cube);
        first = false;
        bdd cofactor = manager->Bdd_cube_reduce(f, cube);
        if (!manager->Bdd_is_tautology(cofactor)) return manager->Bdd_one_implicant(cofactor);
        rest = manager->Bdd_and(rest, manager->Bdd_not(cube));
      }
    } else if (single_cube) {
      return manager->Bdd_one_implicant(l);
    } else {
      for (const bdd& cofactor : cube_cofactors)
        if (!manager->Bdd_is_tautology(cofactor)) return manager->Bdd_one_implicant(cofactor);
      first_cube = cubes.front();
    }
    // f is constant on every cube, not with the same value on all: split
    // off the inputs of the first cube.
    bdd e = manager->Bdd_one();
    for (const auto& literal : first_cube) {
      if (literal.first < first_input || literal.first >= first_input + input_count) continue;
      e = manager->Bdd_and(e, literal_of(literal));
    }
    if (splits_m(e)) return e;
    // Cubes that differ only outside the inputs (a state that leaves some
    // latch free): the whole first cube still splits m properly.
    e = manager->Bdd_one();
    for (const auto& literal : first_cube) e = manager->Bdd_and(e, literal_of(literal));
    return e;
  }

 private:
  bool mentions_defined_variable(const bdd& condition) {
    manager->Indices_depend_on(condition, support);
    for (long index : support)
      if (index < static_cast<long>(defined_by_equation.size()) && defined_by_equation[index])
        return true;
    return false;
  }

  void set_literals(const literal_list& cube) {
    for (const auto& literal : cube) {
      literals[literal.first] = literal.second;
      touched.push_back(literal.first);
    }
  }

  bdd cofactor_under_cube(const bdd& f, const literal_list& cube) {
    for (const auto& literal : cube) literals[literal.first] = literal.second;
    bdd cofactor = Bdd_cofactor_by_literals(f, literals.data());
    for (const auto& literal : cube) literals[literal.first] = 2;
    return cofactor;
  }

  bdd literal_of(const std::pair<long, int>& literal) {
    bdd x = manager->Bdd_var_by_index(literal.first);
    return literal.second == 1 ? x : manager->Bdd_not(x);
  }

  bool splits_m(const bdd& e) {
    return !manager->Bdds_excl(m, e) && !manager->Bdds_excl(m, manager->Bdd_not(e));
  }

  bddpp_manager* manager;
  const std::vector<char>& defined_by_equation;
  long first_input;
  long input_count;
  std::vector<int> literals;
  std::vector<long> touched;
  std::vector<long> support;  // scratch of mentions_defined_variable
  bdd m;
  bdd h;
  bool explicit_h = false;
  bool single_cube = true;
  std::vector<literal_list> cubes;
  std::vector<bdd> cube_cofactors;
};

}  // namespace

void b_automaton::collect_during_splits(bdd_collector* collector,
                                        std::function<void(bdd_collector&)> keep_outside) {
  split_collector = collector;
  keep_outside_split = std::move(keep_outside);
}

// A condition is written when it is pushed, when it is examined and when it
// is kept, and the splits of successive states meet the same conditions
// again: its prime cover is computed once, until a collection may give its
// node another function.
const std::string& b_automaton::split_condition_text(const bdd& condition) {
  bddpp_manager* manager = wood->manager;
  const std::uint64_t collections = bdd_collections_of(manager);
  if (collections != condition_texts_collections || condition_texts.size() > largest_text_cache) {
    condition_texts.clear();
    condition_texts_collections = collections;
  }
  auto entry = condition_texts.try_emplace({condition.node(), condition.link_type()});
  if (entry.second)
    entry.first->second = manager->Print_sop_to_String("+", ".", "!", "", condition, 2);
  return entry.first->second;
}

// The general simplification: a copy of the forest, reduced under the
// state. False when every equation is then constant.
bool b_automaton::simplify_forest_copy(const bdd& state, std::vector<examined_equation>& equations) {
  shared_manager_scope shared(wood);
  if (working_forest == nullptr)
    working_forest = std::make_unique<Bddexpressionwood>(wood);
  else
    *working_forest = *wood;
  Bddexpressionwood& working = *working_forest;
  // reduce_expressions ends with the constant propagation that
  // global_tautology would run again for nothing.
  working.reduce_expressions(state);
  if (working.all_constant()) return false;
  equations.clear();
  for (long k : working.latest_sort()) {
    const Bddexpression* equation = working.Exp_table()[k];
    // An equation without right member (never built by the reader) has no
    // value to examine.
    if (equation->BddExp.node() == nullptr) continue;
    equations.push_back({k, equation->BddVar, equation->BddExp});
  }
  return true;
}

void b_automaton::keep_forest_copy(bdd_collector& collector) {
  for (long k : working_forest->defined) {
    const Bddexpression* equation = working_forest->Exp_table()[k];
    if (equation == nullptr) continue;
    collector.keep(equation->BddVar);
    collector.keep(equation->BddExp);
  }
}

std::list<bdd> b_automaton::old_sensibilite_entrees(bdd state) {
  bddpp_manager* manager = wood->manager;
  std::list<bdd> conditions;
  std::ostream& trace = *split_trace;
  trace << "call sensibilite_entrees()" << std::endl;

  std::vector<examined_equation>& equations = state_equation_list;
  const bool copied = !simplified_state.simplify(*wood, state, equations);
  const bool all_constant = copied ? !simplify_forest_copy(state, equations) : equations.empty();
  if (all_constant) {
    conditions.push_back(manager->Bdd_one());
    return conditions;
  }

  std::vector<char> defined_by_equation(manager->nb_vars, 0);
  for (const examined_equation& equation : equations) defined_by_equation[equation.index] = 1;

  condition_examination examination(manager, defined_by_equation, 2L * nb_state_vars_,
                                    nb_inputs_);
  std::deque<pending_condition> queue;
  queue.push_back({manager->Bdd_one(), split_condition_text(manager->Bdd_one())});
  // Between two conditions the split holds only the state, the simplified
  // forest, the pending conditions and those kept so far.
  auto collect_if_due = [&] {
    if (split_collector == nullptr || !split_collector->due()) return;
    split_collector->keep(state);
    // The copy holds every equation examined, and more.
    if (copied) {
      keep_forest_copy(*split_collector);
    } else {
      for (const examined_equation& equation : equations) {
        split_collector->keep(equation.variable);
        split_collector->keep(equation.function);
      }
    }
    for (const pending_condition& pending : queue) split_collector->keep(pending.condition);
    for (const bdd& condition : conditions) split_collector->keep(condition);
    if (keep_outside_split) keep_outside_split(*split_collector);
    split_collector->collect();
  };
  while (!queue.empty()) {
    collect_if_due();
    const bdd m = queue.front().condition;
    const std::string m_text = std::move(queue.front().text);
    queue.pop_front();
    trace << "---> " << queue.size() << ": " << m_text << std::endl;

    examination.start(m);
    bool split = false;
    for (const examined_equation& equation : equations) {
      const bdd& f = equation.function;
      bdd l = examination.restricted(f);
      if (manager->Bdd_is_tautology(l) && examination.confirmed_constant(f, l)) {
        examination.decide(equation.index, equation.variable,
                           manager->Bdd_is_tautology(l, 1) ? 1 : 0);
        continue;
      }
      trace << "evaluation impossible pour: ";
      Print_debug_bdd(trace, l);
      trace << std::endl;
      bdd e = examination.splitting_implicant(f, l);
      bdd implicant_half = manager->Bdd_and(m, e);
      bdd other_half = manager->Bdd_and(m, manager->Bdd_not(e));
      queue.push_back({implicant_half, split_condition_text(implicant_half)});
      queue.push_back({other_half, split_condition_text(other_half)});
      trace << "   empilement de " << queue[queue.size() - 2].text << std::endl;
      trace << "   empilement de " << queue.back().text << std::endl;
      split = true;
      break;
    }
    examination.finish();
    if (split) continue;
    trace << "Adding :" << m_text << std::endl;
    conditions.push_back(m);
  }
  return conditions;
}
