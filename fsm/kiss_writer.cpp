#include "fsm/FSM.h"

#include "fsm/automaton_writer.h"

#include "fsm/internal/bdd_memo.h"
#include "fsm/internal/merged_state_texts.h"
#include "fsm/internal/register_fields.h"

#include <list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The rows of one condition: one input column of '0', '1' and '-' per
// row, one after the other. Without inputs the columns are empty and only
// the count tells the rows.
struct condition_rows {
  std::string columns;
  std::size_t count = 0;
};

// The rows of a condition, one per cube. Disjoint cubes, so that no input
// combination gets two lines, unless the fewer rows of the irredundant
// cover are asked for: the conditions of a state are disjoint, so rows of
// two transitions still never overlap.
class condition_rows_maker {
 public:
  condition_rows_maker(bddpp_manager& manager, const FSM_input* inputs, int inputs_number, bool irredundant)
      : manager(manager), input_variables(inputs_number, -1), irredundant(irredundant) {
    for (int i = 0; i < inputs_number; ++i) input_variables[i] = manager.Index_var_by_name(inputs[i].my_name());
  }

  condition_rows operator()(const bdd& condition) {
    condition_rows rows;
    condition_cover(manager, condition, irredundant, 0, cover);
    for (const bdd& cube : cover) append_column(cube, rows.columns);
    rows.count = cover.size();
    return rows;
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
};

// `output_variables` are the outputs' variables in the writer's manager,
// found by name for a transition of another.
std::string output_column(const FSM_transition& transition, const automaton_description& description,
                          const std::vector<long>& output_variables) {
  std::vector<long> variables_by_name;
  if (transition.manager != description.manager && transition.manager != nullptr)
    for (const std::string& output : description.outputs)
      variables_by_name.push_back(transition.manager->Index_var_by_name(output));
  std::string column(output_variables.size(), '0');
  for (int position :
       transition.emitted_positions(variables_by_name.empty() ? output_variables : variables_by_name))
    column[position] = '1';
  return column;
}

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

void write_names_comment(std::ostream& os, const char* title, const std::vector<std::string>& names) {
  os << "# " << title << ':';
  for (const std::string& name : names) os << ' ' << name;
  os << '\n';
}

// A state of a minimal automaton names the explored states it stands for.
void write_merged_states(std::ostream& os, const automaton_totals& totals, int states) {
  const state_registers& registers = registers_or_none(totals);
  const std::vector<register_field> fields = register_fields_of(registers.names());
  for (int state = 1; state <= states; ++state) {
    const merged_states members = totals.merged(state);
    os << "# state " << state - 1 << ": explored";
    const std::vector<member_text> texts = member_texts(members, registers, fields);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      os << (i == 0 ? " " : ", ") << texts[i].number;
      if (!texts[i].registers.empty()) os << " (" << texts[i].registers << ')';
    }
    const std::string more = more_members_text(members);
    if (!more.empty()) os << ' ' << more;
    os << '\n';
  }
}

// Comment lines, which KISS2 readers skip, make the table readable without
// the netlist: the names of the input and output columns, and the latch
// values of each of the `states` states that has them, under the table's
// state number.
void write_comments(std::ostream& os, const automaton_description& description, const automaton_totals& totals,
                    int states) {
  std::vector<std::string> input_names;
  for (const FSM_input& input : description.inputs) input_names.push_back(input.my_name());
  write_names_comment(os, "inputs", input_names);
  write_names_comment(os, "outputs", description.outputs);
  if (totals.merged) return write_merged_states(os, totals, states);
  const state_registers* registers = totals.registers;
  if (registers == nullptr || registers->names().empty()) return;
  const std::vector<register_field> fields = register_fields_of(registers->names());
  for (int state = 1; state <= states; ++state) {
    const std::vector<bool> values = registers->values_of(state);
    if (values.empty()) continue;
    os << "# state " << state - 1 << ':';
    for (const std::string& text : register_field_texts(fields, values)) os << ' ' << text;
    os << '\n';
  }
}

// States are written k - 1 as in the morvik format, so the reset state is 0,
// which is where KISS2 readers that number states start; its lines come
// first, which the exploration gives first. Transitions by the million share
// a few thousand conditions and products of outputs: the rows of each are
// made once. The lines wait in a spool for the header, which counts them.
class kiss_writer : public automaton_writer {
 public:
  kiss_writer(const automaton_description& description, const spool_maker& make_spool)
      : description(description), table_lines(make_spool()) {
    // Without a manager there is no transition to write.
    if (description.manager == nullptr) return;
    make_rows.emplace(*description.manager, description.inputs.data(), static_cast<int>(description.inputs.size()),
                      description.irredundant_conditions);
    for (const std::string& output : description.outputs)
      output_variables.push_back(description.manager->Index_var_by_name(output));
  }

  bool initial_state_first() const override { return true; }

  void add_transitions(const FSM_transition* transitions, std::size_t count) override {
    if (!make_rows) return;
    for (std::size_t t = 0; t < count; ++t) {
      const FSM_transition& transition = transitions[t];
      const std::string& outputs = output_columns.get(
          transition.actions,
          [&](const bdd&) { return output_column(transition, description, output_variables); });
      const condition_rows& rows = rows_of_condition.get(transition.expression_trans,
                                                         [&](const bdd& f) { return (*make_rows)(f); });
      write_rows(table_lines->stream(), rows, description.inputs.size(), transition.pre_state - 1,
                 transition.post_state - 1, outputs);
      rows_number += rows.count;
    }
  }

  void finish(const automaton_totals& totals, std::ostream& os) override {
    // Without transitions the reset state is still a state.
    const int initial_state = description.initial_state;
    int states = totals.states_number > 0 ? totals.states_number - 1 : (initial_state > 0 ? initial_state : 0);
    write_comments(os, description, totals, states);
    os << ".i " << description.inputs.size() << '\n'
       << ".o " << description.outputs.size() << '\n'
       << ".p " << rows_number << '\n'
       << ".s " << states << '\n'
       << ".r " << initial_state - 1 << '\n';
    table_lines->copy_to(os);
    os << ".e\n";
    os.flush();
  }

 private:
  automaton_description description;
  std::unique_ptr<spool> table_lines;
  std::optional<condition_rows_maker> make_rows;
  std::vector<long> output_variables;
  bdd_memo<condition_rows> rows_of_condition;
  bdd_memo<std::string> output_columns;
  std::size_t rows_number = 0;
};

}  // namespace

std::unique_ptr<automaton_writer> make_kiss_writer(const automaton_description& description,
                                                   const spool_maker& make_spool) {
  return std::make_unique<kiss_writer>(description, make_spool);
}

std::ostream& FSM::KISS2_put(std::ostream& os) const {
  std::unique_ptr<automaton_writer> writer = make_kiss_writer(description_of(*this), make_memory_spool);
  write_whole_automaton(*this, *writer, os);
  return os;
}
