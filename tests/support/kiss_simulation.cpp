/*
 * Walks the table and a circuit model side by side from state 0, giving each table state the
 * register values that the model holds there. It tries every input vector in each state reached,
 * and returns the first difference as a sentence or "" when there is none. Once the walk is over,
 * it looks for unreachable states and for states that hold the same values.
 */
#include "support/kiss_simulation.h"

#include <map>

namespace netfold_test {

std::string differences_from_simulation(const std::vector<kiss_line>& lines, const circuit_model& model,
                                        bool lines_may_overlap) {
  // State 0 must be the table's initial state, since it is paired with the model's initial values.
  std::map<int, bits> state_values{{0, model.initial}};
  std::vector<int> pending{0};
  while (!pending.empty()) {
    const int state = pending.back();
    pending.pop_back();
    // Bit k of the number is input k, so three inputs give the vectors 0 to 7.
    for (long vector = 0; vector < (1L << model.inputs); ++vector) {
      bits in;
      for (int k = 0; k < model.inputs; ++k) in.push_back((vector >> k) & 1);
      bits next, out;
      model.step(in, state_values[state], next, out);
      std::string expected_outputs;
      for (int bit : out) expected_outputs += static_cast<char>('0' + bit);
      int matches = 0;
      for (const kiss_line& line : lines) {
        if (line.current != state || !column_holds(line.inputs, vector)) continue;
        ++matches;
        if (line.outputs != expected_outputs)
          return "state " + std::to_string(state) + " vector " + std::to_string(vector) + ": outputs " +
                 line.outputs + ", simulation " + expected_outputs;
        auto known = state_values.find(line.next);
        // The first arrival fixes a state's values and queues it once; later arrivals have to
        // bring the same values.
        if (known == state_values.end()) {
          state_values[line.next] = next;
          pending.push_back(line.next);
        } else if (known->second != next) {
          return "state " + std::to_string(state) + " vector " + std::to_string(vector) +
                 ": next state differs from the simulation";
        }
      }
      // Matching lines have already agreed with the simulation here, so only their number is left
      // to judge.
      if (matches == 0 || (matches > 1 && !lines_may_overlap))
        return "state " + std::to_string(state) + " vector " + std::to_string(vector) + " is on " +
               std::to_string(matches) + " lines";
    }
  }
  for (const kiss_line& line : lines)
    if (state_values.count(line.current) == 0) return "state " + std::to_string(line.current) + " is not reachable";
  for (const auto& a : state_values)
    for (const auto& b : state_values)
      if (a.first < b.first && a.second == b.second)
        return "states " + std::to_string(a.first) + " and " + std::to_string(b.first) + " hold the same values";
  return "";
}

}  // namespace netfold_test
