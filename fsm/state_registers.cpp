/*
 * Packs the latch values of each state into whole 64-bit words at the end of one shared vector.
 * Because the blocks have equal length, reading a state back needs its number alone.
 */
#include "fsm/state_registers.h"

#include <utility>

namespace {

constexpr std::size_t word_bits = 64;

}  // namespace

state_registers::state_registers(std::vector<std::string> latch_names)
    : names_(std::move(latch_names)), words_per_state_((names_.size() + word_bits - 1) / word_bits) {}

void state_registers::add_state(const int* values) {
  const std::size_t first = bits_.size();
  bits_.resize(first + words_per_state_, 0);
  // Latch 70, for instance, goes to bit 6 of the block's second word.
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (values[i] == 1) bits_[first + i / word_bits] |= std::uint64_t{1} << (i % word_bits);
  // Counted apart from the words, since without latches a state adds none.
  ++states_;
}

std::vector<bool> state_registers::values_of(int state) const {
  if (state < 1 || state > states_) return {};
  const std::size_t first = static_cast<std::size_t>(state - 1) * words_per_state_;
  std::vector<bool> values(names_.size());
  for (std::size_t i = 0; i < names_.size(); ++i)
    values[i] = (bits_[first + i / word_bits] >> (i % word_bits)) & 1;
  return values;
}
