/*
 * Builds each stress netlist as BLIF text in memory and returns it whole. The builders share only
 * the helper that appends a number to a prefix and keep no state, so equal arguments give equal
 * text. Sizes are taken as given, so callers must pass positive ones.
 */
#include "stress_netlists.h"

namespace netfold_stress {

namespace {

std::string numbered(const char* prefix, int number) { return prefix + std::to_string(number); }

}  // namespace

std::string buffer_chain(int length) {
  std::string text = ".model chain\n.inputs a\n.outputs y\n";
  std::string previous = "a";
  for (int i = 1; i <= length; ++i) {
    // The last link takes the declared output's name: length 3 gives a, b1, b2, y.
    std::string next = i == length ? "y" : numbered("b", i);
    text += ".names " + previous + " " + next + "\n1 1\n";
    previous = next;
  }
  return text + ".end\n";
}

std::string wide_table(int width) {
  std::string inputs;
  for (int i = 0; i < width; ++i) inputs += " " + numbered("i", i);
  return ".model wide\n.inputs" + inputs + "\n.outputs y\n.names" + inputs + " y\n" +
         std::string(width, '1') + " 1\n.end\n";
}

std::string long_table(int input_count, int rows) {
  std::string inputs;
  for (int i = 0; i < input_count; ++i) inputs += " " + numbered("i", i);
  std::string text = ".model long\n.inputs" + inputs + "\n.outputs y\n.names" + inputs + " y\n";
  std::string row(input_count, '0');
  for (int minterm = 0; minterm < rows; ++minterm) {
    // Bit 0 lands in the last column, so i0 is the most significant: with 4 inputs, minterm 5
    // gives 0101.
    for (int bit = 0; bit < input_count; ++bit)
      row[input_count - 1 - bit] = ((minterm >> bit) & 1) ? '1' : '0';
    text += row + " 1\n";
  }
  return text + ".end\n";
}

std::string latch_bank(int latch_count) {
  std::string text = ".model bank\n.inputs a\n.outputs y\n";
  for (int i = 0; i < latch_count; ++i) {
    text += ".latch " + numbered("n", i) + " " + numbered("s", i) + " 0\n";
    text += ".names a " + numbered("n", i) + "\n1 1\n";
  }
  return text + ".names s0 y\n1 1\n.end\n";
}

std::string long_names(int name_length) {
  // The letter keeps the five names distinct only from length 2 up; at length 1 each would be x.
  auto name = [&](char letter) { return std::string(name_length - 1, letter) + "x"; };
  std::string enable = name('e'), state = name('s'), next = name('n'), out = name('y');
  return ".model " + name('m') + "\n.inputs " + enable + "\n.outputs " + out + "\n.latch " + next +
         " " + state + " 0\n.names " + enable + " " + state + " " + next + "\n10 1\n01 1\n" +
         ".names " + state + " " + out + "\n1 1\n.end\n";
}

}  // namespace netfold_stress
