#include "fsm/internal/output_columns.h"

#include "bdd/collector.h"

output_column_reader::output_column_reader(bddpp_manager& manager, std::vector<long> output_variables)
    : manager(manager), output_count(output_variables.size()), next_position(output_variables.size(), -1) {
  for (std::size_t k = output_count; k-- > 0;) {
    const long variable = output_variables[k];
    if (variable < 0) continue;
    if (static_cast<std::size_t>(variable) >= first_position.size()) first_position.resize(variable + 1, -1);
    next_position[k] = first_position[variable];
    first_position[variable] = static_cast<int>(k);
  }
}

const std::string* output_column_reader::read(const bdd& actions) {
  if (actions.node() == nullptr || actions.manager_ref() != &manager) return nullptr;
  if (read_last(actions)) return &column;
  marking.assign(output_count, '0');
  if (!mark_path(actions, marking)) return nullptr;
  column.swap(marking);
  last_read = actions;
  last_collections = bdd_collections_of(&manager);
  return &column;
}

bool output_column_reader::read_last(const bdd& actions) const {
  return last_read.node() != nullptr && last_read == actions && bdd_collections_of(&manager) == last_collections;
}

// A node of a product has the constant zero for one child and goes on
// through the other; a node with two other children ends the walk. The
// nodes are read where they are: the walk is all there is to a column.
bool output_column_reader::mark_path(const bdd& actions, std::string& marked) const {
  int link = actions.link_type();
  const bdd_node* node = actions.node();
  while (node->var_id >= 0) {
    mark_variable(manager.index_of_id[node->var_id], marked);
    const int else_link = link * node->else_link_type;
    const bool then_is_zero = node->then_node->var_id < 0 && link < 0;
    const bool else_is_zero = node->else_node->var_id < 0 && else_link < 0;
    if (then_is_zero) {
      link = else_link;
      node = node->else_node;
      continue;
    }
    if (!else_is_zero) return false;
    node = node->then_node;
  }
  return true;
}

void output_column_reader::mark_variable(long variable, std::string& marked) const {
  if (variable < 0 || static_cast<std::size_t>(variable) >= first_position.size()) return;
  for (int k = first_position[variable]; k >= 0; k = next_position[k]) marked[k] = '1';
}
