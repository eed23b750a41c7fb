/*
 * Builds each next-state and output function once over latches and inputs, then finds, state by
 * state, which input conditions lead to which values. The constructor expands equations through
 * global_function and substitute, which call each other and share two memos dropped afterwards.
 * For a state, the functions are reduced to constants or to references into a short list of
 * distinct functions, which the partitions object cuts the inputs by. The found_ members then
 * point at its answer, so condition_of_class and values_of_class describe the latest search only.
 */
#include "automaton/compact_classes.h"

#include "automaton/b_automaton.h"
#include "automaton/internal/input_partitions.h"
#include "bdd/collector.h"

#include <algorithm>
#include <unordered_map>

namespace {

constexpr int not_started = 0;
constexpr int under_way = 1;
constexpr int done = 2;

// True for both constants, false as well as true; the two-argument call further down is what tells
// them apart.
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
      state_literals(manager.nb_vars, 2),
      partitions(std::make_unique<input_partitions>(manager)) {
  // Latch i has its next-state function at variable latch_count + i, so with 3 latches the first
  // targets are 3, 4 and 5. Outputs follow, and this order fixes the meaning of every position in
  // `functions`.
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
    // A failure does not stop the loop, so `functions` and `latch_literals` keep one entry per
    // target.
    if (function.node() == nullptr) built = false;
    functions.push_back(function);
    latch_literals.push_back(latch_literal_of(function));
  }
  // Only the functions are needed from now on; the locals' nodes may go.
  globals.clear();
  // With `progress` empty, global_function answers the empty handle for any index, so it is of use
  // only during construction.
  progress.clear();
  substitutions.clear();
}

compact_classes::~compact_classes() = default;

// The literal of an input also gets -1 and takes the general cofactor path. `negative` is later
// XORed with the latch's value: a latch at 1 seen through a negative literal gives 0.
compact_classes::latch_literal compact_classes::latch_literal_of(const bdd& function) {
  if (function.node() == nullptr) return {-1, 0};
  const int negative = manager.Bdd_is_negvar(function);
  if (manager.Bdd_is_var(function) == 0 && negative == 0) return {-1, 0};
  const long index = manager.Bdd_if_index(function);
  return {index < latch_count ? index : -1, negative};
}

bool compact_classes::has_equation(long index) const {
  const Bddexpressionwood& forest = *automaton.wood;
  return index < static_cast<long>(forest.exp_table.size()) && forest.exp_table[index] != nullptr &&
         forest.exp_table[index]->BddExp.node() != nullptr;
}

bdd compact_classes::global_function(long index) {
  if (index < 0 || index >= static_cast<long>(progress.size())) return bdd();
  if (progress[index] == done) return globals[index];
  // Meeting a variable that is still under way means its equation depends on itself. If a uses b
  // and b uses a, asking for a reaches b, which asks for a again and gets the empty handle; both
  // fail and stay under way, so later requests fail at once.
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

// Rebuilds f from its top variable down, with that variable's global function as the test of an
// if-then-else. The memo holds the result for the positive link of a node, so f and its complement
// share one entry and the sign is applied on return. An empty handle from any branch is passed up
// without being stored.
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

std::size_t compact_classes::functions_left_by(const int* latch_values) {
  if (input_dependent.empty()) {
    // Keeps the latch part of "f can be 1" and of "f can be 0" and intersects them. For f = latch0
    // AND input0, the first is latch0 and the second is true, so f counts as depending on the
    // inputs only where latch0 is 1.
    for (const bdd& f : functions)
      input_dependent.push_back(manager.Bdd_and(manager.Bdd_keep_first_variables(f, first_input),
                                                manager.Bdd_keep_first_variables(manager.Bdd_not(f), first_input)));
  }
  std::copy(latch_values, latch_values + latch_count, state_literals.begin());
  std::size_t left = 0;
  for (const bdd& dependent : input_dependent)
    if (manager.Bdd_eval_for_literal(dependent, state_literals.data()) == 1) ++left;
  return left;
}

void compact_classes::keep(bdd_collector& collector) const {
  for (const bdd& function : functions) collector.keep(function);
  for (const bdd& dependent : input_dependent) collector.keep(dependent);
  partitions->keep(collector);
}

void compact_classes::classes_of(const bdd& state, std::vector<input_class>& classes) {
  // A cube need not mention every latch, so values left by an earlier state are wiped first.
  // find_classes_of_state skips this because it overwrites every latch entry and the others remain
  // 2.
  std::fill(state_literals.begin(), state_literals.end(), 2);
  if (!is_constant(manager, state))
    for (const auto& literal : cube_literal_list(state)) state_literals[literal.first] = literal.second;
  find_classes_under_state_literals();
  copy_found_classes(classes);
}

void compact_classes::copy_found_classes(std::vector<input_class>& classes) const {
  classes.resize(found_count);
  for (std::size_t k = 0; k < found_count; ++k) {
    input_class& made = classes[k];
    made.condition = condition_of_class(k);
    made.next_state.resize(latch_count);
    made.outputs.resize(functions.size() - latch_count);
    values_of_class(k, made.next_state.data(), made.outputs.data());
  }
}

std::size_t compact_classes::find_classes_of_state(const int* latch_values) {
  std::copy(latch_values, latch_values + latch_count, state_literals.begin());
  return find_classes_under_state_literals();
}

std::size_t compact_classes::find_classes_under_state_literals() {
  // Each function under the state is a constant, or equal to a distinct
  // function or to its complement: only the distinct ones cut the inputs.
  sources.clear();
  distinct.clear();
  positions.clear();
  for (std::size_t j = 0; j < functions.size(); ++j) {
    const latch_literal literal = latch_literals[j];
    // A latch's literal is settled by the state alone, so no BDD operation is needed.
    if (literal.latch >= 0 && state_literals[literal.latch] != 2) {
      sources.push_back({state_literals[literal.latch] ^ literal.negative, 0, 0});
      continue;
    }
    const bdd function = Bdd_cofactor_by_literals(functions[j], state_literals.data());
    if (is_constant(manager, function)) {
      sources.push_back({manager.Bdd_is_tautology(function, 1) ? 1 : 0, 0, 0});
      continue;
    }
    // A function and its complement share a node and differ in link type. If the state leaves
    // input0, NOT input0 and true, the first becomes distinct function 0 with flip 0, the second
    // refers to the same position with flip 1, and the third is a constant, so one function cuts
    // the inputs.
    auto met = positions.emplace(function.node(), std::make_pair(distinct.size(), function.link_type()));
    if (met.second) distinct.push_back(input_partitions::tag_of(function));
    const int flip = met.first->second.second == function.link_type() ? 0 : 1;
    sources.push_back({-1, met.first->second.first, flip});
  }
  const input_partitions::solved_state& solved = partitions->solved_state_of(distinct);
  found_conditions = solved.conditions.data();
  found_values = solved.values.data();
  // One bit per distinct function, rounded up to whole words: 64 functions take 1 word, 65 take 2,
  // and none take 0.
  found_words = (distinct.size() + 63) / 64;
  found_count = solved.conditions.size();
  return found_count;
}

bdd compact_classes::condition_of_class(std::size_t k) const { return partitions->handle_of(found_conditions[k]); }

void compact_classes::values_of_class(std::size_t k, int* next_state, int* outputs) const {
  // Classes lie one after another, found_words apart, and the outputs' sources start after those
  // of the latches.
  const std::uint64_t* values = found_values + k * found_words;
  const value_source* output_sources = sources.data() + latch_count;
  for (int j = 0; j < latch_count; ++j) next_state[j] = value_of(sources[j], values);
  for (std::size_t j = 0; j + latch_count < functions.size(); ++j) outputs[j] = value_of(output_sources[j], values);
}

int compact_classes::value_of(const value_source& source, const std::uint64_t* values) {
  // Constants return before `values` is read, which matters when there are no distinct functions
  // and so no words. Otherwise position 70 is bit 6 of word 1, inverted when flip is 1.
  if (source.constant >= 0) return source.constant;
  return static_cast<int>((values[source.position / 64] >> (source.position % 64)) & 1) ^ source.flip;
}
