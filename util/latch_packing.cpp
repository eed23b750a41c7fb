#include "util/latch_packing.h"

#include <algorithm>

// Every transition packs its next state: a word at a time, without a branch
// on each latch's value, which follows no pattern.
void latch_packing::pack(const int* values, std::uint64_t* words) const {
  for (std::size_t w = 0; w < words_; ++w) {
    const int* first = values + w * word_bits;
    const std::size_t count = std::min(word_bits, latches_ - w * word_bits);
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < count; ++i) word |= std::uint64_t{first[i] == 1} << i;
    words[w] = word;
  }
}

void latch_packing::unpack(const std::uint64_t* words, int* values) const {
  for (std::size_t i = 0; i < latches_; ++i) values[i] = static_cast<int>((words[i / word_bits] >> (i % word_bits)) & 1);
}

void latch_packing::write_bytes(const std::uint64_t* words, char* bytes) const {
  for (std::size_t b = 0; b < this->bytes(); ++b) bytes[b] = static_cast<char>(words[b / 8] >> (8 * (b % 8)));
}

void latch_packing::read_bytes(const char* bytes, std::uint64_t* words) const {
  std::fill(words, words + words_, 0);
  for (std::size_t b = 0; b < this->bytes(); ++b)
    words[b / 8] |= std::uint64_t{static_cast<unsigned char>(bytes[b])} << (8 * (b % 8));
  // The last byte may carry bits past the last latch.
  if (latches_ % word_bits != 0) words[words_ - 1] &= (std::uint64_t{1} << (latches_ % word_bits)) - 1;
}
