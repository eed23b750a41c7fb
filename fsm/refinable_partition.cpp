#include "fsm/internal/refinable_partition.h"

#include <numeric>
#include <utility>

refinable_partition::refinable_partition(std::size_t states)
    : class_of(states + 1, 0), elements(states), positions(states + 1, 0) {
  std::iota(elements.begin(), elements.end(), 1);
  std::iota(positions.begin() + 1, positions.end(), 0);
  if (states == 0) return;
  ranges.push_back({0, static_cast<word>(states)});
}

refinable_partition::word refinable_partition::split_off(word from, std::size_t count) {
  const word made = classes();
  const word first = ranges[from].end -= static_cast<word>(count);
  ranges.push_back({first, first});
  return made;
}

// The states moved into `to` so far fill the start of its range, and no
// other state's place is there: the state found where the next one goes
// takes the place it leaves, outside every part already filled. Once all
// have moved, the ranges hold exactly their classes.
void refinable_partition::move_to(word state, word to) {
  const word place = ranges[to].end++;
  const word displaced = elements[place];
  std::swap(elements[positions[state]], elements[place]);
  positions[displaced] = positions[state];
  positions[state] = place;
  class_of[state] = to;
}
