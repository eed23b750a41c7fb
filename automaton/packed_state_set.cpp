#include "automaton/packed_state_set.h"

#include <algorithm>
#include <string>

namespace {

constexpr std::size_t word_bits = 64;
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
    : latches(latches),
      largest_number(std::min(largest_number, largest_state_number)),
      words_per_state_((latches + word_bits - 1) / word_bits),
      table(initial_slots, 0),
      mask(initial_slots - 1) {}

void packed_state_set::pack(const int* values, std::uint64_t* words) const {
  std::fill(words, words + words_per_state_, 0);
  for (std::size_t i = 0; i < latches; ++i)
    if (values[i] == 1) words[i / word_bits] |= std::uint64_t{1} << (i % word_bits);
}

void packed_state_set::unpack(std::size_t number, int* values) const {
  const std::uint64_t* words = words_of(number);
  for (std::size_t i = 0; i < latches; ++i) values[i] = (words[i / word_bits] >> (i % word_bits)) & 1;
}

std::size_t packed_state_set::hash_of(const std::uint64_t* words) const {
  std::uint64_t h = 0;
  for (std::size_t w = 0; w < words_per_state_; ++w) h = mix(h ^ words[w]) + w;
  return static_cast<std::size_t>(mix(h));
}

bool packed_state_set::equal(const std::uint64_t* a, const std::uint64_t* b) const {
  return std::equal(a, a + words_per_state_, b);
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
  if (count == largest_number) throw state_numbers_exhausted(largest_number);
  // At most half full: a lookup of an absent state then probes about two
  // and a half slots on average.
  if (2 * (count + 1) > table.size()) grow_table();
  if (count % block_states == 0)
    blocks.emplace_back(new std::uint64_t[block_states * words_per_state_]);
  ++count;
  std::copy(words, words + words_per_state_, words_at(count));
  table[slot_of(words)] = static_cast<slot>(count);
  return count;
}

const std::uint64_t* packed_state_set::words_of(std::size_t number) const {
  const std::size_t index = number - 1;
  return blocks[index / block_states].get() + (index % block_states) * words_per_state_;
}

std::uint64_t* packed_state_set::words_at(std::size_t number) {
  return const_cast<std::uint64_t*>(static_cast<const packed_state_set*>(this)->words_of(number));
}

// The states are inserted again in number order; each lands in the first
// empty slot from its hash, as it would have in a table of this size.
void packed_state_set::grow_table() {
  table.assign(2 * table.size(), 0);
  mask = table.size() - 1;
  for (std::size_t number = 1; number <= count; ++number)
    table[slot_of(words_of(number))] = static_cast<slot>(number);
}

std::size_t packed_state_set::memory_bytes() const {
  return blocks.size() * block_states * words_per_state_ * sizeof(std::uint64_t) +
         table.capacity() * sizeof(slot) + blocks.capacity() * sizeof(blocks[0]);
}
