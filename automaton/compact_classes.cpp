#include "automaton/compact_classes.h"

#include "automaton/b_automaton.h"
#include "bdd/collector.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace {

constexpr int not_started = 0;
constexpr int under_way = 1;
constexpr int done = 2;

bool is_constant(bddpp_manager& manager, const bdd& f) { return manager.Bdd_is_tautology(f) != 0; }

}  // namespace

compact_classes::compact_classes(b_automaton& automaton)
    : manager(*automaton.manager_associe()),
      automaton(automaton),
      latch_count(automaton.nb_state_vars()),
      first_input(2L * automaton.nb_state_vars()),
      input_count(automaton.nb_inputs()),
      progress(manager.nb_vars, not_started),
      globals(manager.nb_vars),
      state_literals(manager.nb_vars, 2) {
  std::vector<long> targets;
  for (int i = 0; i < latch_count; ++i) targets.push_back(latch_count + i);
  for (int k = 0; k < automaton.nb_outputs(); ++k)
    targets.push_back(manager.Index_var_by_name(automaton.nom_output(k)));
  built = true;
  for (std::size_t j = 0; j < targets.size(); ++j) {
    const long target = targets[j];
    bdd function = target >= 0 ? global_function(target) : bdd();
    // An output that no equation drives is never emitted, as the step on
    // explicit values leaves it undetermined and only a 1 is emitted.
    if (j >= static_cast<std::size_t>(latch_count) && target >= 0 && !has_equation(target))
      function = manager.Bdd_zero();
    if (function.node() == nullptr) built = false;
    functions.push_back(function);
  }
  // Only the functions are needed from now on; the locals' nodes may go.
  globals.clear();
  progress.clear();
  substitutions.clear();
}

bool compact_classes::has_equation(long index) const {
  const Bddexpressionwood& forest = *automaton.wood;
  return index < static_cast<long>(forest.exp_table.size()) && forest.exp_table[index] != nullptr &&
         forest.exp_table[index]->BddExp.node() != nullptr;
}

bdd compact_classes::global_function(long index) {
  if (index < 0 || index >= static_cast<long>(progress.size())) return bdd();
  if (progress[index] == done) return globals[index];
  if (progress[index] == under_way) return bdd();
  const bool kept_as_variable =
      index < latch_count || (index >= first_input && index < first_input + input_count);
  if (kept_as_variable) {
    progress[index] = done;
    return globals[index] = manager.Bdd_var_by_index(index);
  }
  if (!has_equation(index)) return bdd();
  progress[index] = under_way;
  const bdd function = substitute(automaton.wood->exp_table[index]->BddExp);
  if (function.node() == nullptr) return bdd();
  progress[index] = done;
  return globals[index] = function;
}

bdd compact_classes::substitute(const bdd& f) {
  if (is_constant(manager, f)) return f;
  const bdd plain(&manager, 1, f.node());
  auto found = substitutions.find(f.node());
  bdd result;
  if (found != substitutions.end()) {
    result = found->second;
  } else {
    const bdd variable = global_function(manager.Bdd_if_index(plain));
    if (variable.node() == nullptr) return bdd();
    const bdd then_part = substitute(manager.Bdd_then(plain));
    if (then_part.node() == nullptr) return bdd();
    const bdd else_part = substitute(manager.Bdd_else(plain));
    if (else_part.node() == nullptr) return bdd();
    result = manager.Bdd_ite(variable, then_part, else_part);
    substitutions.emplace(f.node(), result);
  }
  return f.link_type() > 0 ? result : manager.Bdd_not(result);
}

void compact_classes::keep(bdd_collector& collector) const {
  for (const bdd& function : functions) collector.keep(function);
}

std::string compact_classes::smallest_input_vector(const bdd& condition) const {
  // Inputs take consecutive indices in the automaton's order, so the first
  // path of the BDD that takes the else branch whenever it can is the
  // smallest vector; an input the path does not test is 0.
  std::string vector(input_count, '0');
  bdd rest = condition;
  while (!is_constant(manager, rest)) {
    const long index = manager.Bdd_if_index(rest);
    const bdd else_part = manager.Bdd_else(rest);
    if (!manager.Bdd_is_tautology(else_part, 0)) {
      rest = else_part;
      continue;
    }
    if (index >= first_input && index < first_input + input_count)
      vector[index - first_input] = '1';
    rest = manager.Bdd_then(rest);
  }
  return vector;
}

void compact_classes::classes_of(const bdd& state, std::vector<input_class>& classes) {
  const std::size_t output_count = functions.size() - latch_count;
  std::fill(state_literals.begin(), state_literals.end(), 2);
  if (!is_constant(manager, state))
    for (const auto& literal : cube_literal_list(state)) state_literals[literal.first] = literal.second;

  classes.assign(1, input_class{manager.Bdd_one(), std::vector<int>(latch_count, 0),
                                std::vector<int>(output_count, 0)});
  // A function met before, or its complement, cuts no class again.
  std::unordered_map<const bdd_node*, std::pair<std::size_t, int>> seen;
  auto value_slot = [&](input_class& c, std::size_t j) -> int& {
    return j < static_cast<std::size_t>(latch_count) ? c.next_state[j] : c.outputs[j - latch_count];
  };
  for (std::size_t j = 0; j < functions.size(); ++j) {
    const bdd function = Bdd_cofactor_by_literals(functions[j], state_literals.data());
    if (is_constant(manager, function)) {
      const int value = manager.Bdd_is_tautology(function, 1) ? 1 : 0;
      for (input_class& c : classes) value_slot(c, j) = value;
      continue;
    }
    auto met = seen.find(function.node());
    if (met != seen.end()) {
      const int flip = met->second.second == function.link_type() ? 0 : 1;
      for (input_class& c : classes) value_slot(c, j) = value_slot(c, met->second.first) ^ flip;
      continue;
    }
    seen.emplace(function.node(), std::make_pair(j, function.link_type()));
    const bdd complement = manager.Bdd_not(function);
    const std::size_t count = classes.size();
    for (std::size_t k = 0; k < count; ++k) {
      const bdd on = manager.Bdd_and(classes[k].condition, function);
      if (manager.Bdd_is_tautology(on, 0)) {
        value_slot(classes[k], j) = 0;
        continue;
      }
      if (on == classes[k].condition) {
        value_slot(classes[k], j) = 1;
        continue;
      }
      input_class off = classes[k];
      off.condition = manager.Bdd_and(classes[k].condition, complement);
      value_slot(off, j) = 0;
      classes[k].condition = on;
      value_slot(classes[k], j) = 1;
      classes.push_back(std::move(off));
    }
  }

  std::vector<std::string> keys;
  keys.reserve(classes.size());
  for (const input_class& c : classes) keys.push_back(smallest_input_vector(c.condition));
  std::vector<std::size_t> order(classes.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  std::vector<input_class> sorted;
  sorted.reserve(classes.size());
  for (std::size_t k : order) sorted.push_back(std::move(classes[k]));
  classes.swap(sorted);
}
