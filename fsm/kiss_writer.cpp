#include "fsm/FSM.h"

#include <list>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One line of the table, before it is written.
struct kiss_row {
  std::string inputs;
  int current;
  int next;
  std::string outputs;
};

// The input column of one cube: '0', '1' or '-' per input, in input order.
// Bdd_to_literals refuses the constant true, which mentions no input.
std::string input_column(bddpp_manager& manager, const bdd& cube,
                         const std::vector<long>& input_variables) {
  std::string column(input_variables.size(), '-');
  if (manager.Bdd_is_tautology(cube, 1)) return column;
  std::vector<int> literals(manager.nb_vars, 2);
  manager.Bdd_to_literals(cube, literals.data());
  for (std::size_t i = 0; i < input_variables.size(); ++i) {
    long variable = input_variables[i];
    if (variable < 0) continue;
    if (literals[variable] == 0) column[i] = '0';
    if (literals[variable] == 1) column[i] = '1';
  }
  return column;
}

std::string output_column(const FSM_transition& transition, int actions_number, std::string* actions) {
  std::string column(actions_number, '0');
  for (int index : transition.get_ident_actions_list(actions_number, actions)) column[index] = '1';
  return column;
}

// Lines without inputs or without outputs leave that column out rather than
// writing an empty field.
void write_row(std::ostream& os, const kiss_row& row) {
  if (!row.inputs.empty()) os << row.inputs << ' ';
  os << row.current << ' ' << row.next;
  if (!row.outputs.empty()) os << ' ' << row.outputs;
  os << '\n';
}

}  // namespace

// States are written k - 1 as in the morvik format, so the reset state is 0,
// which is where KISS2 readers that number states start.
std::ostream& FSM::KISS2_put(std::ostream& os) const {
  std::vector<long> input_variables(inputs_number, -1);
  if (manager != nullptr)
    for (int i = 0; i < inputs_number; ++i)
      input_variables[i] = manager->Index_var_by_name(inputs[i].my_name());

  // The reset state's lines come first, then the others in transition order.
  std::vector<kiss_row> rows;
  const int passes = manager != nullptr ? 2 : 0;
  for (int pass = 0; pass < passes; ++pass) {
    for (int t = 0; t < transitions_number; ++t) {
      const FSM_transition& transition = transitions[t];
      if ((transition.pre_state == initial_state) != (pass == 0)) continue;
      std::string outputs = output_column(transition, actions_number, actions);
      // Disjoint cubes, so that no input combination gets two lines, unless
      // the fewer rows of the irredundant cover are asked for: the
      // conditions of a state are disjoint, so rows of two transitions still
      // never overlap.
      std::list<bdd> cover;
      condition_cover(*manager, conditions[t], irredundant_conditions, 0, cover);
      for (const bdd& cube : cover)
        rows.push_back({input_column(*manager, cube, input_variables), transition.pre_state - 1,
                        transition.post_state - 1, outputs});
    }
  }

  // Without transitions the reset state is still a state.
  int states = states_number > 0 ? states_number - 1 : (initial_state > 0 ? initial_state : 0);
  os << ".i " << inputs_number << '\n'
     << ".o " << actions_number << '\n'
     << ".p " << rows.size() << '\n'
     << ".s " << states << '\n'
     << ".r " << initial_state - 1 << '\n';
  for (const kiss_row& row : rows) write_row(os, row);
  os << ".e\n";
  os.flush();
  return os;
}
