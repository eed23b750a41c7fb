#include "fsm/internal/output_columns.h"

#include "bdd/collector.h"

#include <utility>

output_column_reader::output_column_reader(bddpp_manager& manager, std::vector<long> output_variables)
    : manager(manager), output_variables(std::move(output_variables)) {}

const std::string* output_column_reader::read(const bdd& actions) {
  if (actions.node() == nullptr || actions.manager_ref() != &manager) return nullptr;
  if (read_last(actions)) return &column;
  if (!mark_path(actions)) return nullptr;
  last_read = actions;
  last_collections = bdd_collections_of(&manager);
  column.assign(output_variables.size(), '0');
  for (std::size_t k = 0; k < output_variables.size(); ++k) {
    const long variable = output_variables[k];
    if (variable >= 0 && static_cast<std::size_t>(variable) < on_path.size() && on_path[variable] == stamp)
      column[k] = '1';
  }
  return &column;
}

bool output_column_reader::read_last(const bdd& actions) const {
  return last_read.node() != nullptr && last_read == actions && bdd_collections_of(&manager) == last_collections;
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
