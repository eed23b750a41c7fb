// The packed state set alone: time per added and per looked-up state and
// bytes per state, as the set grows from 65,536 to 4,194,304 states, for
// states of 22, 64 and 200 latches. The states are the values of a binary
// counter spread over the latches, as a breadth-first exploration of a
// counter would add them.

#include "automaton/packed_state_set.h"

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// State k: the bits of k on the first latches, and again on every 22nd
// latch further on, so that wide states differ in several words.
void state_values(std::size_t k, std::vector<int>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = (k >> (i % 22)) & 1;
}

void measure(std::size_t latches, std::size_t states) {
  packed_state_set set(latches);
  std::vector<int> values(latches);
  std::vector<std::uint64_t> words(set.packing().words() + 1);
  auto start = std::chrono::steady_clock::now();
  for (std::size_t k = 0; k < states; ++k) {
    state_values(k, values);
    set.packing().pack(values.data(), words.data());
    if (set.number_of(words.data()) == 0) set.add(words.data());
  }
  const double add_seconds = seconds_since(start);
  start = std::chrono::steady_clock::now();
  std::size_t found = 0;
  for (std::size_t k = 0; k < states; ++k) {
    state_values(k, values);
    set.packing().pack(values.data(), words.data());
    found += set.number_of(words.data()) != 0;
  }
  const double lookup_seconds = seconds_since(start);
  std::printf("%8zu %10zu %12.1f %15.1f %10.1f %s\n", latches, set.size(), 1e9 * add_seconds / states,
              1e9 * lookup_seconds / states, static_cast<double>(set.memory_bytes()) / set.size(),
              found == set.size() ? "" : "LOOKUP FAILED");
}

}  // namespace

int main() {
  std::printf("%8s %10s %12s %15s %10s\n", "latches", "states", "ns per add", "ns per lookup", "B/state");
  for (std::size_t latches : {22, 64, 200})
    for (std::size_t states = std::size_t(1) << 16; states <= (std::size_t(1) << 22); states *= 4)
      measure(latches, states);
  return 0;
}
