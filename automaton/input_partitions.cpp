#include "automaton/internal/input_partitions.h"

#include "bdd/collector.h"

#include <algorithm>
#include <utility>

void input_partitions::keep(bdd_collector& collector) const {
  for (const auto& entry : solved_states) {
    for (tagged_function function : entry.first) collector.keep(handle_of(function));
    for (tagged_function condition : entry.second.conditions) collector.keep(handle_of(condition));
  }
}

input_partitions::tagged_function input_partitions::tag_of(const bdd& f) { return word_of(f); }

bdd input_partitions::handle_of(tagged_function f) const { return handle_of_word(&manager, f); }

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

input_partitions::tagged_function input_partitions::node_on(long index, tagged_function high,
                                                          tagged_function low) {
  int link = 1;
  const int high_link = (high & 1) != 0 ? -1 : 1;
  const int low_link = (low & 1) != 0 ? -1 : 1;
  const bdd_node* node = manager.Find_or_create_bdd_node(index, high_link, low_link,
                                                         const_cast<bdd_node*>(node_of(high)),
                                                         const_cast<bdd_node*>(node_of(low)), link);
  return tagged(node, link < 0 ? 1 : 0);
}

long input_partitions::top_variable(const tagged_function* functions) const {
  long top = -1;
  for (std::size_t j = 0; j < memo->width; ++j) {
    const long index = node_of(functions[j])->var_id;
    if (index >= 0 && (top < 0 || index < top)) top = index;
  }
  return top;
}

// The parts of the input space on which `functions` take each of their
// value vectors. Every vector of functions met is solved once while the
// memo holds it: its parts stay in the memo's `parts`, unless they are too
// many to keep.
input_partitions::partition input_partitions::partition_of(const tagged_function* functions,
                                                         std::size_t depth) {
  const tagged_function* key = key_of(functions, depth);
  if (key == nullptr) return partition_of_unmemoized(functions, depth);
  const std::uint64_t hash = memo->vectors.hash_of(key);
  const std::size_t known = memo->vectors.number_of(key, hash);
  if (known != word_vector_set::absent) return {memo->ranges[known], false};
  const partition result = partition_of_unmemoized(functions, depth);
  if (result.transient) return result;
  memo->vectors.add(key, hash);
  memo->ranges.push_back(result.range);
  return result;
}

input_partitions::partition input_partitions::partition_of_unmemoized(const tagged_function* functions,
                                                                    std::size_t depth) {
  const long top = top_variable(functions);
  return top < 0 ? leaf_partition(functions) : merged_partition(functions, top, depth);
}

// An id and the complement bit take 32 bits while the ids stay below 2^31,
// which a manager reaches only past 2^31 node slots.
const input_partitions::tagged_function* input_partitions::key_of(const tagged_function* functions,
                                                                std::size_t depth) {
  if (levels.size() <= depth) levels.resize(depth + 1);
  recursion_level& level = levels[depth];
  const tagged_function* key = functions;
  if (memo->by_ids) {
    level.key.assign(memo->key_words(), 0);
    constexpr long ids_below = long(1) << 31;
    for (std::size_t j = 0; j < memo->width; ++j) {
      const long id = node_of(functions[j])->global_id;
      if (id >= ids_below) return nullptr;
      const std::uint64_t half = std::uint64_t(id) << 1 | (functions[j] & 1);
      level.key[j / 2] |= static_cast<tagged_function>(half << (32 * (j % 2)));
    }
    key = level.key.data();
  }
  if (!memo->by_halves()) return key;
  level.halves = memo->halves_of(key);
  return &level.halves;
}

namespace {

std::size_t number_in(word_vector_set& set, const word_vector_set::word* words) {
  const std::uint64_t hash = set.hash_of(words);
  const std::size_t known = set.number_of(words, hash);
  return known != word_vector_set::absent ? known : set.add(words, hash);
}

}  // namespace

// A set numbers fewer than 2^32 vectors: the two numbers fit one word.
input_partitions::tagged_function input_partitions::partition_memo::halves_of(const tagged_function* key) {
  const std::uint64_t first = number_in(first_halves, key);
  const std::uint64_t second = number_in(second_halves, key + key_words() / 2);
  return static_cast<tagged_function>(first << 32 | second);
}

// Constant functions give one value vector, met here for the first time:
// the memo holds each vector of constants once.
input_partitions::partition input_partitions::leaf_partition(const tagged_function* functions) {
  std::vector<std::uint64_t>& value_vectors = memo->value_vectors;
  const std::size_t first_word = value_vectors.size();
  value_vectors.resize(first_word + memo->value_words, 0);
  const tagged_function one = tag_of(manager.Bdd_one());
  for (std::size_t j = 0; j < memo->width; ++j)
    if (functions[j] == one) value_vectors[first_word + j / 64] |= std::uint64_t(1) << (j % 64);
  memo->parts.push_back({one, static_cast<std::uint32_t>(memo->value_count++)});
  return {{memo->parts.size() - 1, 1}, false};
}

namespace {

// Partitions of more parts are not kept in the memo: they hold most of the
// parts of a large state, and few of them are met twice.
constexpr std::size_t kept_partition_parts_at_most = 256;

}  // namespace

// The parts of the cofactor x = 0 come first, each in the order of its own
// parts, then those met only at x = 1: as the inputs take consecutive
// indices in the automaton's order, that is the order of the smallest input
// vectors.
input_partitions::partition input_partitions::merged_partition(const tagged_function* functions, long top,
                                                             std::size_t depth) {
  if (levels.size() <= depth) levels.resize(depth + 1);
  recursion_level& level = levels[depth];
  level.low.resize(memo->width);
  level.high.resize(memo->width);
  for (std::size_t j = 0; j < memo->width; ++j) split_on(functions[j], top, level.low[j], level.high[j]);
  const partition low = partition_of(level.low.data(), depth + 1);
  const partition high = partition_of(level.high.data(), depth + 1);
  // Halves of few parts make a partition of few parts, kept at once; other
  // partitions are made on the transient stack, where the parts of
  // transient halves lie just below, the high half's on top.
  if (low.range.count + high.range.count <= kept_partition_parts_at_most) {
    const std::size_t first = memo->parts.size();
    merge_into(memo->parts, top, low, high);
    return {{first, memo->parts.size() - first}, false};
  }
  const std::size_t first = transient_parts.size();
  merge_into(transient_parts, top, low, high);
  const std::size_t bottom = low.transient ? low.range.first : high.transient ? high.range.first : first;
  return settled(bottom, first);
}

void input_partitions::merge_into(part_list& merged, long top, const partition& low, const partition& high) {
  const part_list& low_parts = parts_of(low);
  const part_list& high_parts = parts_of(high);
  // position_in_high is -1 everywhere between two merges.
  position_in_high.resize(memo->value_count, -1);
  for (std::size_t k = 0; k < high.range.count; ++k)
    position_in_high[high_parts[high.range.first + k].values] = static_cast<long>(k);
  const tagged_function zero = tag_of(manager.Bdd_zero());
  for (std::size_t k = 0; k < low.range.count; ++k) {
    const input_part part = low_parts[low.range.first + k];
    long& same = position_in_high[part.values];
    const tagged_function high_condition = same >= 0 ? high_parts[high.range.first + same].condition : zero;
    same = -1;
    merged.push_back({node_on(top, high_condition, part.condition), part.values});
  }
  for (std::size_t k = 0; k < high.range.count; ++k) {
    const input_part part = high_parts[high.range.first + k];
    if (position_in_high[part.values] < 0) continue;
    position_in_high[part.values] = -1;
    merged.push_back({node_on(top, part.condition, zero), part.values});
  }
}

input_partitions::partition input_partitions::settled(std::size_t bottom, std::size_t first) {
  const std::size_t count = transient_parts.size() - first;
  if (count <= kept_partition_parts_at_most) {
    const std::size_t kept_first = memo->parts.size();
    for (std::size_t k = first; k < first + count; ++k) memo->parts.push_back(transient_parts[k]);
    transient_parts.shrink_to(bottom);
    return {{kept_first, count}, false};
  }
  if (bottom < first)
    for (std::size_t k = 0; k < count; ++k) transient_parts.set(bottom + k, transient_parts[first + k]);
  transient_parts.shrink_to(bottom + count);
  return {{bottom, count}, true};
}

std::size_t input_partitions::tagged_vector_hash::operator()(const std::vector<tagged_function>& key) const {
  std::uint64_t hash = key.size();
  for (tagged_function f : key) hash = (hash ^ f) * 0x9E3779B97F4A7C15ull ^ (hash >> 29);
  return static_cast<std::size_t>(hash);
}

input_partitions::partition_memo::partition_memo(std::size_t width)
    : width(width), value_words((width + 63) / 64) {
  clear(false);
}

void input_partitions::partition_memo::clear(bool ids) {
  by_ids = ids;
  vectors.clear(by_halves() ? 1 : key_words());
  first_halves.clear(key_words() / 2);
  second_halves.clear(key_words() - key_words() / 2);
  ranges.clear();
  parts.clear();
  value_count = 0;
  value_vectors.clear();
}

std::size_t input_partitions::partition_memo::used_bytes() const {
  return vectors.used_bytes() + first_halves.used_bytes() + second_halves.used_bytes() +
         vectors.size() * sizeof(part_range) + parts.size() * (sizeof(tagged_function) + sizeof(std::uint32_t)) +
         value_vectors.size() * sizeof(std::uint64_t);
}

std::size_t input_partitions::partition_memo::held_bytes() const {
  return vectors.bytes() + first_halves.bytes() + second_halves.bytes() + ranges.held_bytes() +
         parts.held_bytes() + value_vectors.capacity() * sizeof(std::uint64_t);
}

namespace {

constexpr std::size_t memo_bytes_at_most = std::size_t(64) << 20;

}  // namespace

std::size_t input_partitions::memos_held_bytes() const {
  std::size_t held = 0;
  for (const auto& entry : memos) held += entry.second.held_bytes();
  return held;
}

// The memos only ever grow between two collections. Past a bound they are
// emptied, and they keep their storage, which a memo fills again at no
// cost: growing it anew would copy every part many times.
input_partitions::partition_memo& input_partitions::memo_of_width(std::size_t width) {
  std::size_t used = 0;
  for (const auto& entry : memos) used += entry.second.used_bytes();
  const bool by_ids = sizeof(tagged_function) == sizeof(std::uint64_t) && bdd_ids_are_unique(&manager);
  if (bdd_collections_of(&manager) != memo_collections || used > memo_bytes_at_most) {
    for (auto& entry : memos) entry.second.clear(by_ids);
  }
  memo_collections = bdd_collections_of(&manager);
  partition_memo& found = memos.try_emplace(width, width).first->second;
  if (found.by_ids != by_ids) found.clear(by_ids);
  return found;
}

// Memos that one large state made too large for the next are freed as soon
// as its parts are out, before its transitions are made and written.
void input_partitions::solve(const std::vector<tagged_function>& functions, solved_state& solution) {
  memo = &memo_of_width(functions.size());
  const partition top = partition_of(functions.data(), 0);
  const part_list& parts = parts_of(top);
  solution.conditions.clear();
  solution.values.clear();
  for (std::size_t k = 0; k < top.range.count; ++k) {
    const input_part part = parts[top.range.first + k];
    solution.conditions.push_back(part.condition);
    const auto first = memo->value_vectors.begin() + part.values * memo->value_words;
    solution.values.insert(solution.values.end(), first, first + memo->value_words);
  }
  transient_parts.clear();
  if (transient_parts.held_bytes() > memo_bytes_at_most) transient_parts = part_list();
  if (memos_held_bytes() > 2 * memo_bytes_at_most) {
    memos.clear();
    memo = nullptr;
  }
}

// Many states leave the same functions of the inputs once their latch
// values are in, and keeping their parts saves solving them again, also
// after the memos are emptied. What a kept state takes is counted with the
// nodes made while solving it (not those its conditions share with states
// solved before): the count caps the memory of circuits whose states all
// differ, and of those whose states have many large conditions.
bool input_partitions::worth_keeping(const std::vector<tagged_function>& functions, const solved_state& solution,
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

const input_partitions::solved_state& input_partitions::solved_state_of(
    const std::vector<tagged_function>& functions) {
  auto found = solved_states.find(functions);
  if (found != solved_states.end()) return found->second;
  const std::size_t nodes_before = bdd_node_count(&manager);
  solve(functions, latest);
  if (!worth_keeping(functions, latest, bdd_node_count(&manager) - nodes_before)) return latest;
  return solved_states.emplace(functions, std::move(latest)).first->second;
}

