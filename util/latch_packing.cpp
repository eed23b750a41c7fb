#include "util/latch_packing.h"

#include <algorithm>

void latch_packing::pack(const int* values, std::uint64_t* words) const {
  std::fill(words, words + words_, 0);
  for (std::size_t i = 0; i < latches_; ++i)
    if (values[i] == 1) words[i / word_bits] |= std::uint64_t{1} << (i % word_bits);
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
