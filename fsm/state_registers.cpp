/*
 * Unpacks one state's latch bits into bools, bit i belonging to name i.
 */
#include "fsm/state_registers.h"

#include <cassert>
#include <utility>

// Member order matters: names_ is declared before vectors, so its size is known here.
state_registers::state_registers(std::vector<std::string> latch_names)
    : names_(std::move(latch_names)), vectors(names_.size()) {}

state_registers::state_registers(std::vector<std::string> latch_names, packed_latch_vectors vectors)
    : names_(std::move(latch_names)), vectors(std::move(vectors)) {
  // The parameter vectors is already moved from, hence this->.
  assert(this->vectors.packing().latches() == names_.size());
}

std::vector<bool> state_registers::values_of(int state) const {
  // Tested before the cast, which would turn a negative number into a huge one.
  if (state < 1 || state > states()) return {};
  const std::uint64_t* words = vectors.words_of(static_cast<std::size_t>(state));
  std::vector<bool> values(names_.size());
  for (std::size_t i = 0; i < names_.size(); ++i) values[i] = latch_packing::is_set(words, i);
  return values;
}
