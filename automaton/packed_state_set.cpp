#include "automaton/packed_state_set.h"

#include <algorithm>
#include <string>

namespace {

constexpr std::size_t initial_slots = 16;

// The finaliser of MurmurHash3: every bit of the word moves every bit of the
// result, which linear probing needs on vectors that differ in a few bits.
std::uint64_t mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

}  // namespace

state_numbers_exhausted::state_numbers_exhausted(std::size_t largest_number)
    : std::length_error("more than " + std::to_string(largest_number) +
                        " states, the largest state number the outputs and the state table hold"),
      largest_number(largest_number) {}

packed_state_set::packed_state_set(std::size_t latches, std::size_t largest_number)
    : largest_number(std::min(largest_number, largest_state_number)),
      vectors(latches),
      table(initial_slots, 0),
      mask(initial_slots - 1) {}

std::size_t packed_state_set::hash_of(const std::uint64_t* words) const {
  std::uint64_t h = 0;
  for (std::size_t w = 0; w < packing().words(); ++w) h = mix(h ^ words[w]) + w;
  return static_cast<std::size_t>(mix(h));
}

// Most vectors are a word or two: compared in place rather than through a
// call to memcmp, which std::equal makes of it.
bool packed_state_set::equal(const std::uint64_t* a, const std::uint64_t* b) const {
  for (std::size_t w = 0; w < packing().words(); ++w)
    if (a[w] != b[w]) return false;
  return true;
}

std::size_t packed_state_set::slot_of(const std::uint64_t* words) const {
  std::size_t index = hash_of(words) & mask;
  while (table[index] != 0 && !equal(words_of(table[index]), words)) index = (index + 1) & mask;
  return index;
}

std::size_t packed_state_set::number_of(const std::uint64_t* words) const {
  return table[slot_of(words)];
}

std::size_t packed_state_set::add(const std::uint64_t* words) {
  if (size() == largest_number) throw state_numbers_exhausted(largest_number);
  // At most half full: a lookup of an absent state then probes about two
  // and a half slots on average.
  if (2 * (size() + 1) > table.size()) grow_table();
  const std::size_t number = vectors.append(words);
  table[slot_of(words)] = static_cast<slot>(number);
  return number;
}

packed_latch_vectors packed_state_set::take_vectors() {
  packed_latch_vectors taken(packing().latches());
  std::swap(taken, vectors);
  table.assign(initial_slots, 0);
  table.shrink_to_fit();
  mask = initial_slots - 1;
  return taken;
}

// The states are inserted again in number order; each lands in the first
// empty slot from its hash, as it would have in a table of this size.
void packed_state_set::grow_table() {
  table.assign(2 * table.size(), 0);
  mask = table.size() - 1;
  for (std::size_t number = 1; number <= size(); ++number)
    table[slot_of(words_of(number))] = static_cast<slot>(number);
}

std::size_t packed_state_set::memory_bytes() const {
  return vectors.memory_bytes() + table.capacity() * sizeof(slot);
}
