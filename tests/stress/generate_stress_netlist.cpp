// Writes one stress netlist to standard output, for runs by hand:
//   generate_stress_netlist chain|wide|long|bank|names <size>

#include "stress_netlists.h"

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: generate_stress_netlist chain|wide|long|bank|names <size>\n";
    return 2;
  }
  const std::string kind = argv[1];
  // Text without a leading number becomes 0 here, so the check below turns it away together with
  // zero and negative sizes.
  const int size = std::atoi(argv[2]);
  if (size <= 0) {
    std::cerr << "generate_stress_netlist: the size must be a positive number\n";
    return 2;
  }
  if (kind == "chain") {
    std::cout << netfold_stress::buffer_chain(size);
  } else if (kind == "wide") {
    std::cout << netfold_stress::wide_table(size);
  } else if (kind == "long") {
    // Seventeen inputs have 2^17 = 131072 minterms, so sizes up to that give distinct rows; beyond
    // it the higher bits of the counter are dropped and rows repeat from all zeros.
    std::cout << netfold_stress::long_table(17, size);
  } else if (kind == "bank") {
    std::cout << netfold_stress::latch_bank(size);
  } else if (kind == "names") {
    std::cout << netfold_stress::long_names(size);
  } else {
    std::cerr << "generate_stress_netlist: unknown kind " << kind << "\n";
    return 2;
  }
  return 0;
}
