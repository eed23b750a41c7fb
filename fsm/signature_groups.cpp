#include "fsm/internal/signature_groups.h"

namespace {

std::size_t power_of_two_at_least(std::size_t n) {
  std::size_t power = 16;
  while (power < n) power *= 2;
  return power;
}

}  // namespace

void signature_groups::clear(std::size_t states) {
  // Half full at most, so that a probe is short; a table sized for the
  // round, so that the rounds that look at few states clear few slots.
  slots.assign(power_of_two_at_least(2 * states + 2), 0);
  mask = slots.size() - 1;
  used = 0;
  groups.clear();
  touched_classes.clear();
  ++round;
}

signature_groups::word signature_groups::made(word class_number, std::uint64_t hash, std::size_t signature) {
  if (class_number >= round_of_class.size()) {
    round_of_class.resize(class_number + 1, 0);
    last_group_of_class.resize(class_number + 1, none);
  }
  const word number = static_cast<word>(groups.size());
  const bool class_seen = round_of_class[class_number] == round;
  groups.push_back(
      {hash, class_number, 1, static_cast<word>(signature), class_seen ? last_group_of_class[class_number] : none});
  if (!class_seen) touched_classes.push_back(class_number);
  round_of_class[class_number] = round;
  last_group_of_class[class_number] = number;
  return number;
}
