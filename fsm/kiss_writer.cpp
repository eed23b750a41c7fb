#include "fsm/FSM.h"

#include "fsm/automaton_writer.h"

#include "fsm/internal/bdd_memo.h"
#include "fsm/kiss_rows.h"
#include "fsm/internal/merged_state_texts.h"
#include "fsm/internal/output_columns.h"
#include "fsm/internal/register_fields.h"

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <ostream>
#include <string>
#include <vector>

namespace {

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
// a few thousand conditions: the rows of each are made once. Their products
// of outputs may be as many as the states, and each output column is read
// off its product instead. The lines wait in a spool for the header, which
// counts them.
class kiss_writer : public automaton_writer {
 public:
  kiss_writer(const automaton_description& description, const spool_maker& make_spool)
      : description(description), table_lines(make_spool()) {
    // Without a manager there is no transition to write.
    if (description.manager == nullptr) return;
    renderer.emplace(*description.manager, description.inputs, description.irredundant_conditions);
    for (const std::string& output : description.outputs)
      output_variables.push_back(description.manager->Index_var_by_name(output));
    columns.emplace(*description.manager, output_variables);
  }

  bool initial_state_first() const override { return true; }

  void add_transitions(const FSM_transition* transitions, std::size_t count) override {
    if (!renderer) return;
    for (std::size_t t = 0; t < count; ++t) {
      const FSM_transition& transition = transitions[t];
      transition_text.clear();
      renderer->append_transition(transition.expression_trans, output_column_of(transition), transition_text);
      add_rows(transition_text, transition.pre_state, transition.post_state);
      // A transition of a million rows leaves no buffer of its size behind.
      if (transition_text.capacity() > text_kept) std::string().swap(transition_text);
    }
    flush_rows();
  }

  bool add_rendered_rows(const rendered_rows& rendered) override {
    if (!rendered.rows_rendered) return false;
    for (std::size_t t = 0; t < rendered.texts.size(); ++t)
      add_rows(rendered.texts[t], rendered.state, rendered.next_states[t]);
    flush_rows();
    return true;
  }

  void keep(bdd_collector& collector) override { output_columns.keep(collector, most_texts_kept); }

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
  // The rows of a transition from the text without its numbers. They wait
  // in state_rows for the spool, a piece at a time: a transition may have a
  // million rows, each longer numbered than in the text.
  void add_rows(std::string_view text, int pre_state, int post_state) {
    constexpr std::uint64_t rows_a_piece = 4096;
    for (std::uint64_t first = 0;; first += rows_a_piece) {
      const long rows = append_numbered_rows(text, description.inputs.size(), pre_state - 1, post_state - 1,
                                             state_rows, first, rows_a_piece);
      if (rows < 0) throw std::logic_error("the KISS2 rows of a transition are malformed");
      rows_number += static_cast<std::size_t>(rows);
      if (state_rows.size() >= rows_held) flush_rows();
      if (static_cast<std::uint64_t>(rows) < rows_a_piece) return;
    }
  }

  // Products of the writer's manager are read where they are; the others
  // (of another manager, or no product) are looked up by name, once each.
  const std::string& output_column_of(const FSM_transition& transition) {
    const std::string* column = transition.manager == description.manager ? columns->read(transition.actions) : nullptr;
    if (column != nullptr) return *column;
    return output_columns.get(transition.actions,
                              [&](const bdd&) { return output_column(transition, description, output_variables); });
  }

  void flush_rows() {
    table_lines->stream().write(state_rows.data(), static_cast<std::streamsize>(state_rows.size()));
    state_rows.clear();
  }

  std::unique_ptr<spool> table_lines;
  std::optional<kiss_row_renderer> renderer;
  std::vector<long> output_variables;
  std::optional<output_column_reader> columns;
  bdd_memo<std::string> output_columns;
  static constexpr std::size_t rows_held = std::size_t(1) << 20;
  static constexpr std::size_t text_kept = std::size_t(4) << 20;
  std::string transition_text;
  std::string state_rows;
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
