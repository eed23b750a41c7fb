#include "fsm/internal/output_columns.h"

#include <utility>

output_column_reader::output_column_reader(bddpp_manager& manager, std::vector<long> output_variables)
    : manager(manager), output_variables(std::move(output_variables)) {}

bool output_column_reader::read(const bdd& actions, std::string& column) {
  if (actions.node() == nullptr || actions.manager_ref() != &manager) return false;
  if (!mark_path(actions)) return false;
  column.assign(output_variables.size(), '0');
  for (std::size_t k = 0; k < output_variables.size(); ++k) {
    const long variable = output_variables[k];
    if (variable >= 0 && static_cast<std::size_t>(variable) < on_path.size() && on_path[variable] == stamp)
      column[k] = '1';
  }
  return true;
}

// A node of a product has the constant zero for one child and goes on
// through the other; a node with two other children ends the walk.
bool output_column_reader::mark_path(const bdd& actions) {
  if (++stamp == 0) {
    on_path.assign(on_path.size(), 0);
    stamp = 1;
  }
  bdd rest = actions;
  while (rest.node()->var_id >= 0) {
    const long variable = manager.Bdd_if_index(rest);
    if (static_cast<std::size_t>(variable) >= on_path.size()) on_path.resize(variable + 1, 0);
    on_path[variable] = stamp;
    const bdd then_part = manager.Bdd_then(rest);
    const bdd else_part = manager.Bdd_else(rest);
    if (manager.Bdd_is_zero_tautologic(then_part)) {
      rest = else_part;
      continue;
    }
    if (!manager.Bdd_is_zero_tautologic(else_part)) return false;
    rest = then_part;
  }
  return true;
}
