#include "fsm/FSM.h"

#include <list>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// A handle's node and sign: equal keys are equal functions.
struct handle_key {
  const bdd_node* node;
  bool positive;
  bool operator==(const handle_key& other) const { return node == other.node && positive == other.positive; }
};

struct handle_key_hash {
  std::size_t operator()(const handle_key& key) const {
    return std::hash<const void*>()(key.node) * 2 + (key.positive ? 1 : 0);
  }
};

handle_key key_of(const bdd& f) { return {f.node(), f.link_type() > 0}; }

// The rows of one condition: one input column of '0', '1' and '-' per
// row, one after the other. Without inputs the columns are empty and only
// the count tells the rows.
struct condition_rows {
  std::string columns;
  std::size_t count = 0;
};

// The rows of each condition, made once per condition: transitions by the
// million share a few thousand conditions.
class input_columns {
 public:
  input_columns(bddpp_manager& manager, const FSM_input* inputs, int inputs_number, bool irredundant)
      : manager(manager), input_variables(inputs_number, -1), irredundant(irredundant) {
    for (int i = 0; i < inputs_number; ++i) input_variables[i] = manager.Index_var_by_name(inputs[i].my_name());
  }

  /// One row per cube. Disjoint cubes, so that no input combination gets
  /// two lines, unless the fewer rows of the irredundant cover are asked
  /// for: the conditions of a state are disjoint, so rows of two
  /// transitions still never overlap.
  const condition_rows& of(const bdd& condition) {
    auto known = made.find(key_of(condition));
    if (known != made.end()) return known->second;
    condition_rows rows;
    condition_cover(manager, condition, irredundant, 0, cover);
    for (const bdd& cube : cover) append_column(cube, rows.columns);
    rows.count = cover.size();
    return made.emplace(key_of(condition), std::move(rows)).first->second;
  }

 private:
  // Bdd_to_literals refuses the constant true, which mentions no input.
  void append_column(const bdd& cube, std::string& columns) {
    const std::size_t start = columns.size();
    columns.append(input_variables.size(), '-');
    if (manager.Bdd_is_tautology(cube, 1)) return;
    literals.assign(manager.nb_vars, 2);
    manager.Bdd_to_literals(cube, literals.data());
    for (std::size_t i = 0; i < input_variables.size(); ++i) {
      const long variable = input_variables[i];
      if (variable < 0) continue;
      if (literals[variable] == 0) columns[start + i] = '0';
      if (literals[variable] == 1) columns[start + i] = '1';
    }
  }

  bddpp_manager& manager;
  std::vector<long> input_variables;
  bool irredundant;
  std::list<bdd> cover;
  std::vector<int> literals;
  std::unordered_map<handle_key, condition_rows, handle_key_hash> made;
};

// The output column of each product of outputs, made once.
class output_columns {
 public:
  output_columns(int actions_number, std::string* actions) : actions_number(actions_number), actions(actions) {}

  const std::string& of(const FSM_transition& transition) {
    auto known = made.find(key_of(transition.actions));
    if (known != made.end()) return known->second;
    std::string column(actions_number, '0');
    for (int index : transition.get_ident_actions_list(actions_number, actions)) column[index] = '1';
    return made.emplace(key_of(transition.actions), std::move(column)).first->second;
  }

 private:
  int actions_number;
  std::string* actions;
  std::unordered_map<handle_key, std::string, handle_key_hash> made;
};

// Lines without inputs or without outputs leave that column out rather than
// writing an empty field.
void write_rows(std::ostream& os, const condition_rows& rows, std::size_t width, int current, int next,
                const std::string& outputs) {
  for (std::size_t r = 0; r < rows.count; ++r) {
    if (width > 0) {
      os.write(rows.columns.data() + r * width, static_cast<std::streamsize>(width));
      os << ' ';
    }
    os << current << ' ' << next;
    if (!outputs.empty()) os << ' ' << outputs;
    os << '\n';
  }
}

}  // namespace

// States are written k - 1 as in the morvik format, so the reset state is 0,
// which is where KISS2 readers that number states start.
std::ostream& FSM::KISS2_put(std::ostream& os) const {
  // The reset state's lines come first, then the others in transition order.
  std::vector<int> order;
  if (manager != nullptr) {
    for (int t = 0; t < transitions_number; ++t)
      if (transitions[t].pre_state == initial_state) order.push_back(t);
    for (int t = 0; t < transitions_number; ++t)
      if (transitions[t].pre_state != initial_state) order.push_back(t);
  }
  std::unique_ptr<input_columns> inputs_of;
  if (manager != nullptr) inputs_of.reset(new input_columns(*manager, inputs, inputs_number, irredundant_conditions));

  std::size_t rows = 0;
  for (int t : order) rows += inputs_of->of(conditions[t]).count;

  // Without transitions the reset state is still a state.
  int states = states_number > 0 ? states_number - 1 : (initial_state > 0 ? initial_state : 0);
  os << ".i " << inputs_number << '\n'
     << ".o " << actions_number << '\n'
     << ".p " << rows << '\n'
     << ".s " << states << '\n'
     << ".r " << initial_state - 1 << '\n';
  output_columns outputs_of(actions_number, actions);
  for (int t : order) {
    const FSM_transition& transition = transitions[t];
    write_rows(os, inputs_of->of(conditions[t]), inputs_number, transition.pre_state - 1, transition.post_state - 1,
               outputs_of.of(transition));
  }
  os << ".e\n";
  os.flush();
  return os;
}
