#include "automaton/word_vector_set.h"

#include <algorithm>

namespace {

constexpr std::size_t smallest_table = 64;
// A chunk holds as many vectors as fit in this many words, a power of two
// of them, and at most that many vectors of no words.
constexpr unsigned chunk_words_shift = 17;
constexpr std::size_t chunk_words = std::size_t(1) << chunk_words_shift;
constexpr std::size_t first_chunk_words = std::size_t(1) << 11;

}  // namespace

void word_vector_set::clear(std::size_t new_width) {
  if (new_width != width || chunks.empty()) {
    chunks.clear();
    width = new_width;
    chunk_shift = 0;
    while (chunk_shift < chunk_words_shift && (std::size_t(2) << chunk_shift) * width <= chunk_words) ++chunk_shift;
    chunk_mask = (std::size_t(1) << chunk_shift) - 1;
    first_vectors = std::min(chunk_mask + 1, std::max<std::size_t>(1, first_chunk_words / std::max<std::size_t>(1, width)));
  }
  hashes.clear();
  std::fill(table.begin(), table.end(), slot(0));
}

std::size_t word_vector_set::bytes() const {
  const std::size_t vectors_held = chunks.empty() ? 0 : first_vectors + (chunks.size() - 1) * (chunk_mask + 1);
  return vectors_held * width * sizeof(word) + hashes.capacity() * sizeof(std::uint64_t) +
         table.capacity() * sizeof(slot);
}

// The words are mostly node addresses, whose low bits vary little: each is
// mixed by a multiplication before it is folded in.
std::uint64_t word_vector_set::hash_of(const word* words) const {
  std::uint64_t hash = width;
  for (std::size_t i = 0; i < width; ++i) {
    hash = (hash ^ static_cast<std::uint64_t>(words[i])) * 0x9E3779B97F4A7C15ull;
    hash ^= hash >> 29;
  }
  return hash;
}

bool word_vector_set::holds(std::size_t number, const word* words, std::uint64_t hash) const {
  return hashes[number] == hash && std::equal(words, words + width, words_of(number));
}

std::size_t word_vector_set::number_of(const word* words, std::uint64_t hash) const {
  if (table.empty()) return absent;
  const std::size_t mask = table.size() - 1;
  // The probe stops at a match or at an empty slot, and add leaves at least half the slots empty.
  for (std::size_t position = hash & mask;; position = (position + 1) & mask) {
    const slot held = table[position];
    if (held == 0) return absent;
    if (holds(held - 1, words, hash)) return held - 1;
  }
}

std::size_t word_vector_set::add(const word* words, std::uint64_t hash) {
  const std::size_t number = hashes.size();
  if (chunks.empty())
    chunks.emplace_back(first_vectors * width * sizeof(word));
  else if (number >= first_vectors && ((number - first_vectors) >> chunk_shift) + 1 == chunks.size())
    chunks.emplace_back((chunk_mask + 1) * width * sizeof(word));
  std::copy(words, words + width, const_cast<word*>(words_of(number)));
  hashes.push_back(hash);
  if (2 * hashes.size() > table.size())
    grow_table();
  else
    place(number);
  return number;
}

void word_vector_set::place(std::size_t number) {
  const std::size_t mask = table.size() - 1;
  std::size_t position = hashes[number] & mask;
  while (table[position] != 0) position = (position + 1) & mask;
  table[position] = static_cast<slot>(number + 1);
}

// Places every vector again, the one just added included.
void word_vector_set::grow_table() {
  table.assign(std::max(smallest_table, 2 * table.size()), slot(0));
  for (std::size_t number = 0; number < hashes.size(); ++number) place(number);
}
