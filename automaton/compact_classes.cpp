#include "automaton/compact_classes.h"

#include "automaton/b_automaton.h"
#include "bdd/collector.h"

#include <algorithm>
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
  for (const auto& entry : solved_states) {
    for (const bdd& function : entry.second.functions) collector.keep(function);
    for (const input_part& part : entry.second.parts) collector.keep(part.condition);
  }
}

bdd compact_classes::node_on(long index, const bdd& high, const bdd& low) {
  int link = 1;
  bdd_node* node = manager.Find_or_create_bdd_node(index, high.link_type(), low.link_type(), high.node(),
                                                   low.node(), link);
  return bdd(&manager, link, node);
}

bdd compact_classes::cofactor(const bdd& f, long index, bool value) const {
  if (is_constant(manager, f) || manager.Bdd_if_index(f) != index) return f;
  return value ? manager.Bdd_then(f) : manager.Bdd_else(f);
}

void compact_classes::fill_key(const std::vector<bdd>& functions, partition_key& key) {
  key.clear();
  for (const bdd& f : functions) key.emplace_back(f.node(), f.link_type());
}

// The parts of the input space on which `functions` take each of their
// value vectors, from the parts of the two cofactors on the top input x.
// Those of x = 0 come first, each in the order of its own parts, then those
// met only at x = 1: as the inputs take consecutive indices in the
// automaton's order, that is the order of the smallest input vectors.
// Each depth of the recursion has its own key and cofactor vectors, kept
// from call to call: only what the memo keeps is allocated.
const compact_classes::partition& compact_classes::partition_of(const std::vector<bdd>& functions,
                                                                std::size_t depth) {
  if (levels.size() <= depth) levels.resize(depth + 1);
  recursion_level& level = levels[depth];
  fill_key(functions, level.key);
  auto found = partitions->find(level.key);
  if (found != partitions->end()) return found->second;

  long top = -1;
  for (const bdd& f : functions) {
    if (is_constant(manager, f)) continue;
    const long index = manager.Bdd_if_index(f);
    if (top < 0 || index < top) top = index;
  }
  partition& result = level.result;
  result.clear();
  if (top < 0) {
    leaf_values.assign(functions.size(), 0);
    for (std::size_t j = 0; j < functions.size(); ++j)
      leaf_values[j] = manager.Bdd_is_tautology(functions[j], 1) ? 1 : 0;
    auto id = value_ids.find(leaf_values);
    if (id == value_ids.end()) {
      id = value_ids.emplace(leaf_values, static_cast<int>(value_vectors.size())).first;
      value_vectors.push_back(leaf_values);
    }
    result.push_back({id->second, manager.Bdd_one()});
    return partitions->emplace(level.key, result).first->second;
  }
  level.low_functions.clear();
  level.high_functions.clear();
  for (const bdd& f : functions) {
    level.low_functions.push_back(cofactor(f, top, false));
    level.high_functions.push_back(cofactor(f, top, true));
  }
  // The map and the levels keep their entries in place as they grow.
  const partition& low = partition_of(level.low_functions, depth + 1);
  const partition& high = partition_of(level.high_functions, depth + 1);
  // position_in_high is -1 everywhere between two merges.
  position_in_high.resize(value_vectors.size(), -1);
  for (std::size_t k = 0; k < high.size(); ++k) position_in_high[high[k].values] = static_cast<long>(k);
  const bdd zero = manager.Bdd_zero();
  for (const input_part& part : low) {
    long& same = position_in_high[part.values];
    const bdd high_condition = same >= 0 ? high[same].condition : zero;
    same = -1;
    result.push_back({part.values, node_on(top, high_condition, part.condition)});
  }
  for (const input_part& part : high) {
    if (position_in_high[part.values] < 0) continue;
    position_in_high[part.values] = -1;
    result.push_back({part.values, node_on(top, part.condition, zero)});
  }
  return partitions->emplace(level.key, result).first->second;
}

void compact_classes::forget_partitions() {
  partitions.reset();
  memo_pool.release();
  partitions.emplace(partition_memo::allocator_type(&memo_pool));
}

// Many states leave the same functions of the inputs once their latch
// values are in. A bound on the parts kept caps the memory of circuits
// whose states all differ.
const compact_classes::solved_state& compact_classes::solved_state_of(const std::vector<bdd>& functions) {
  constexpr std::size_t parts_kept_at_most = std::size_t(1) << 22;
  fill_key(functions, state_key);
  auto found = solved_states.find(state_key);
  if (found != solved_states.end()) return found->second;
  // The parts of one state share few functions with those of another, and
  // a collection between two states may free their nodes.
  forget_partitions();
  value_ids.clear();
  value_vectors.clear();
  solved_state solved{functions, partition_of(functions, 0), std::move(value_vectors)};
  forget_partitions();
  if (solved_parts + solved.parts.size() > parts_kept_at_most) {
    solved_states.clear();
    solved_parts = 0;
  }
  solved_parts += solved.parts.size();
  return solved_states.emplace(state_key, std::move(solved)).first->second;
}

void compact_classes::classes_of(const bdd& state, std::vector<input_class>& classes) {
  std::fill(state_literals.begin(), state_literals.end(), 2);
  if (!is_constant(manager, state))
    for (const auto& literal : cube_literal_list(state)) state_literals[literal.first] = literal.second;
  classes_under_state_literals(classes);
}

void compact_classes::classes_of_state(const int* latch_values, std::vector<input_class>& classes) {
  std::copy(latch_values, latch_values + latch_count, state_literals.begin());
  classes_under_state_literals(classes);
}

void compact_classes::classes_under_state_literals(std::vector<input_class>& classes) {
  const std::size_t output_count = functions.size() - latch_count;
  // Each function under the state is a constant, or equal to a distinct
  // function or to its complement: only the distinct ones cut the inputs.
  sources.clear();
  distinct.clear();
  positions.clear();
  for (const bdd& global : functions) {
    const bdd function = Bdd_cofactor_by_literals(global, state_literals.data());
    if (is_constant(manager, function)) {
      sources.push_back({manager.Bdd_is_tautology(function, 1) ? 1 : 0, 0, 0});
      continue;
    }
    auto met = positions.emplace(function.node(), std::make_pair(distinct.size(), function.link_type()));
    if (met.second) distinct.push_back(function);
    const int flip = met.first->second.second == function.link_type() ? 0 : 1;
    sources.push_back({-1, met.first->second.first, flip});
  }

  const solved_state& solved = solved_state_of(distinct);
  // The vectors of the classes of the last state are filled again rather
  // than made anew.
  classes.resize(solved.parts.size());
  for (std::size_t k = 0; k < solved.parts.size(); ++k) {
    const input_part& part = solved.parts[k];
    input_class& made = classes[k];
    made.condition = part.condition;
    made.next_state.resize(latch_count);
    made.outputs.resize(output_count);
    for (std::size_t j = 0; j < sources.size(); ++j) {
      const value_source& source = sources[j];
      const int value =
          source.constant >= 0 ? source.constant : solved.value_vectors[part.values][source.position] ^ source.flip;
      if (j < static_cast<std::size_t>(latch_count))
        made.next_state[j] = value;
      else
        made.outputs[j - latch_count] = value;
    }
  }
}
