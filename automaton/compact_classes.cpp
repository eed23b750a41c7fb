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
    latch_literals.push_back(latch_literal_of(function));
  }
  // Only the functions are needed from now on; the locals' nodes may go.
  globals.clear();
  progress.clear();
  substitutions.clear();
}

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
    for (tagged_function function : entry.first) collector.keep(handle_of(function));
    for (tagged_function condition : entry.second.conditions) collector.keep(handle_of(condition));
  }
}

compact_classes::tagged_function compact_classes::tag_of(const bdd& f) {
  return reinterpret_cast<tagged_function>(f.node()) | (f.link_type() < 0 ? 1 : 0);
}

bdd compact_classes::handle_of(tagged_function f) const {
  return bdd(&manager, (f & 1) != 0 ? -1 : 1, reinterpret_cast<bdd_node*>(f & ~tagged_function(1)));
}

namespace {

using tagged_function = word_vector_set::word;

const bdd_node* node_of(tagged_function f) { return reinterpret_cast<const bdd_node*>(f & ~tagged_function(1)); }

tagged_function tagged(const bdd_node* node, tagged_function complement) {
  return reinterpret_cast<tagged_function>(node) | complement;
}

// The cofactors of f on the variable at `index`, f itself for both when its
// top variable is another (or f is constant).
void split_on(tagged_function f, long index, tagged_function& low, tagged_function& high) {
  const bdd_node* node = node_of(f);
  if (node->var_id != index) {
    low = high = f;
    return;
  }
  const tagged_function complement = f & 1;
  high = tagged(node->then_node, complement);
  low = tagged(node->else_node, complement ^ (node->else_link_type < 0 ? 1 : 0));
}

}  // namespace

compact_classes::tagged_function compact_classes::node_on(long index, tagged_function high,
                                                          tagged_function low) {
  int link = 1;
  const int high_link = (high & 1) != 0 ? -1 : 1;
  const int low_link = (low & 1) != 0 ? -1 : 1;
  const bdd_node* node = manager.Find_or_create_bdd_node(index, high_link, low_link,
                                                         const_cast<bdd_node*>(node_of(high)),
                                                         const_cast<bdd_node*>(node_of(low)), link);
  return tagged(node, link < 0 ? 1 : 0);
}

long compact_classes::top_variable(const tagged_function* functions) const {
  long top = -1;
  for (std::size_t j = 0; j < memo->width; ++j) {
    const long index = node_of(functions[j])->var_id;
    if (index >= 0 && (top < 0 || index < top)) top = index;
  }
  return top;
}

// The parts of the input space on which `functions` take each of their
// value vectors. Every vector of functions met is solved once while the
// memo holds it: its parts stay in the memo's `parts`.
compact_classes::part_range compact_classes::partition_of(const tagged_function* functions,
                                                          std::size_t depth) {
  const std::uint64_t hash = memo->vectors.hash_of(functions);
  const std::size_t known = memo->vectors.number_of(functions, hash);
  if (known != word_vector_set::absent) return memo->ranges[known];
  const long top = top_variable(functions);
  const part_range result = top < 0 ? leaf_partition(functions) : merged_partition(functions, top, depth);
  memo->vectors.add(functions, hash);
  memo->ranges.push_back(result);
  return result;
}

// Constant functions give one value vector, met here for the first time:
// the memo holds each vector of constants once.
compact_classes::part_range compact_classes::leaf_partition(const tagged_function* functions) {
  std::vector<std::uint64_t>& value_vectors = memo->value_vectors;
  const std::size_t first_word = value_vectors.size();
  value_vectors.resize(first_word + memo->value_words, 0);
  const tagged_function one = tag_of(manager.Bdd_one());
  for (std::size_t j = 0; j < memo->width; ++j)
    if (functions[j] == one) value_vectors[first_word + j / 64] |= std::uint64_t(1) << (j % 64);
  memo->parts.push_back({one, static_cast<std::uint32_t>(memo->value_count++)});
  return {memo->parts.size() - 1, 1};
}

// The parts of the cofactor x = 0 come first, each in the order of its own
// parts, then those met only at x = 1: as the inputs take consecutive
// indices in the automaton's order, that is the order of the smallest input
// vectors.
compact_classes::part_range compact_classes::merged_partition(const tagged_function* functions, long top,
                                                              std::size_t depth) {
  if (levels.size() <= depth) levels.resize(depth + 1);
  recursion_level& level = levels[depth];
  level.low.resize(memo->width);
  level.high.resize(memo->width);
  for (std::size_t j = 0; j < memo->width; ++j) split_on(functions[j], top, level.low[j], level.high[j]);
  const part_range low = partition_of(level.low.data(), depth + 1);
  const part_range high = partition_of(level.high.data(), depth + 1);
  // position_in_high is -1 everywhere between two merges.
  std::vector<input_part>& parts = memo->parts;
  position_in_high.resize(memo->value_count, -1);
  for (std::size_t k = 0; k < high.count; ++k) position_in_high[parts[high.first + k].values] = static_cast<long>(k);
  const tagged_function zero = tag_of(manager.Bdd_zero());
  const part_range result{parts.size(), 0};
  for (std::size_t k = 0; k < low.count; ++k) {
    const input_part part = parts[low.first + k];
    long& same = position_in_high[part.values];
    const tagged_function high_condition = same >= 0 ? parts[high.first + same].condition : zero;
    same = -1;
    parts.push_back({node_on(top, high_condition, part.condition), part.values});
  }
  for (std::size_t k = 0; k < high.count; ++k) {
    const input_part part = parts[high.first + k];
    if (position_in_high[part.values] < 0) continue;
    position_in_high[part.values] = -1;
    parts.push_back({node_on(top, part.condition, zero), part.values});
  }
  return {result.first, parts.size() - result.first};
}

std::size_t compact_classes::tagged_vector_hash::operator()(const std::vector<tagged_function>& key) const {
  std::uint64_t hash = key.size();
  for (tagged_function f : key) hash = (hash ^ f) * 0x9E3779B97F4A7C15ull ^ (hash >> 29);
  return static_cast<std::size_t>(hash);
}

compact_classes::partition_memo::partition_memo(std::size_t width)
    : width(width), value_words((width + 63) / 64) {
  vectors.clear(width);
}

void compact_classes::partition_memo::clear() {
  vectors.clear(width);
  ranges.clear();
  parts.clear();
  value_count = 0;
  value_vectors.clear();
}

std::size_t compact_classes::partition_memo::used_bytes() const {
  return vectors.size() * (width * sizeof(tagged_function) + 2 * sizeof(std::uint64_t) + sizeof(part_range)) +
         parts.size() * sizeof(input_part) + value_vectors.size() * sizeof(std::uint64_t);
}

std::size_t compact_classes::partition_memo::held_bytes() const {
  return vectors.bytes() + ranges.capacity() * sizeof(part_range) + parts.capacity() * sizeof(input_part) +
         value_vectors.capacity() * sizeof(std::uint64_t);
}

// The memos only ever grow between two collections. Past a bound they are
// emptied, and they keep their storage, which a memo fills again at no
// cost: growing it anew would copy every part many times.
compact_classes::partition_memo& compact_classes::memo_of_width(std::size_t width) {
  constexpr std::size_t memo_bytes_at_most = std::size_t(64) << 20;
  std::size_t used = 0;
  std::size_t held = 0;
  for (const auto& entry : memos) {
    used += entry.second.used_bytes();
    held += entry.second.held_bytes();
  }
  if (held > 2 * memo_bytes_at_most) {
    memos.clear();
  } else if (bdd_collections_of(&manager) != memo_collections || used > memo_bytes_at_most) {
    for (auto& entry : memos) entry.second.clear();
  }
  memo_collections = bdd_collections_of(&manager);
  return memos.try_emplace(width, width).first->second;
}

void compact_classes::solve(const std::vector<tagged_function>& functions, solved_state& solution) {
  memo = &memo_of_width(functions.size());
  const part_range top = partition_of(functions.data(), 0);
  solution.conditions.clear();
  solution.values.clear();
  for (std::size_t k = 0; k < top.count; ++k) {
    const input_part& part = memo->parts[top.first + k];
    solution.conditions.push_back(part.condition);
    const auto first = memo->value_vectors.begin() + part.values * memo->value_words;
    solution.values.insert(solution.values.end(), first, first + memo->value_words);
  }
}

// Many states leave the same functions of the inputs once their latch
// values are in, and keeping their parts saves solving them again, also
// after the memos are emptied. What a kept state takes is counted with the
// nodes made while solving it (not those its conditions share with states
// solved before): the count caps the memory of circuits whose states all
// differ, and of those whose states have many large conditions.
bool compact_classes::worth_keeping(const std::vector<tagged_function>& functions, const solved_state& solution,
                                    std::size_t nodes_made) {
  constexpr std::size_t kept_bytes_at_most = std::size_t(128) << 20;
  const std::size_t bytes = (functions.size() + solution.conditions.size() + solution.values.size()) * 8 +
                            nodes_made * sizeof(bdd_node);
  if (bytes > kept_bytes_at_most) return false;
  if (solved_bytes + bytes > kept_bytes_at_most) {
    solved_states.clear();
    solved_bytes = 0;
  }
  solved_bytes += bytes;
  return true;
}

const compact_classes::solved_state& compact_classes::solved_state_of(
    const std::vector<tagged_function>& functions) {
  auto found = solved_states.find(functions);
  if (found != solved_states.end()) return found->second;
  const std::size_t nodes_before = bdd_node_count(&manager);
  solve(functions, latest);
  if (!worth_keeping(functions, latest, bdd_node_count(&manager) - nodes_before)) return latest;
  return solved_states.emplace(functions, std::move(latest)).first->second;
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
  for (std::size_t j = 0; j < functions.size(); ++j) {
    const latch_literal literal = latch_literals[j];
    if (literal.latch >= 0 && state_literals[literal.latch] != 2) {
      sources.push_back({state_literals[literal.latch] ^ literal.negative, 0, 0});
      continue;
    }
    const bdd function = Bdd_cofactor_by_literals(functions[j], state_literals.data());
    if (is_constant(manager, function)) {
      sources.push_back({manager.Bdd_is_tautology(function, 1) ? 1 : 0, 0, 0});
      continue;
    }
    auto met = positions.emplace(function.node(), std::make_pair(distinct.size(), function.link_type()));
    if (met.second) distinct.push_back(tag_of(function));
    const int flip = met.first->second.second == function.link_type() ? 0 : 1;
    sources.push_back({-1, met.first->second.first, flip});
  }

  const solved_state& solved = solved_state_of(distinct);
  const std::size_t words = (distinct.size() + 63) / 64;
  // The vectors of the classes of the last state are filled again rather
  // than made anew.
  classes.resize(solved.conditions.size());
  for (std::size_t k = 0; k < solved.conditions.size(); ++k) {
    const std::uint64_t* values = solved.values.data() + k * words;
    input_class& made = classes[k];
    made.condition = handle_of(solved.conditions[k]);
    made.next_state.resize(latch_count);
    made.outputs.resize(output_count);
    for (std::size_t j = 0; j < sources.size(); ++j) {
      const value_source& source = sources[j];
      const int value = source.constant >= 0
                            ? source.constant
                            : static_cast<int>((values[source.position / 64] >> (source.position % 64)) & 1) ^ source.flip;
      if (j < static_cast<std::size_t>(latch_count))
        made.next_state[j] = value;
      else
        made.outputs[j - latch_count] = value;
    }
  }
}
