/*
 * Builds the BLIF text with one input and one latch per bit; z reads q0 and q1, so `bits` must be
 * at least 2.
 */
#include "support/generated_netlists.h"

namespace netfold_test {

std::string loaded_register(int bits) {
  std::string inputs, latches;
  for (int i = 0; i < bits; ++i) {
    inputs += " d" + std::to_string(i);
    latches += ".latch d" + std::to_string(i) + " q" + std::to_string(i) + " 0\n";
  }
  return ".model load\n.inputs" + inputs + "\n.outputs z\n" + latches + ".names q0 q1 z\n11 1\n.end\n";
}

}  // namespace netfold_test
