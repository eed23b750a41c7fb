/*
 * Sets up the variables of a symbolic automaton in a fixed index layout and passes names, forest
 * and manager from the declaration to the automaton. The declaration allocates them; the first
 * automaton built on it becomes their owner, and the handed_over flag decides which destructor
 * frees them. Equations have to be in the forest before the automaton is constructed, because the
 * constructor tags them by index. sort() then dates them and reports loops.
 */
#include "automaton/b_automaton.h"

#include "automaton/automaton_exit.h"
#include "util/list_helpers.h"

#include <iostream>

namespace {

const char* const parameters_error = "Parameters error in b_autom_dec::b_autom_dec(sets)";

// A name may stand only once in the five groups: a repeated name gets no
// variable of its own and every later variable would slide off its index.
void refuse_repeated_names(const std::list<std::string>& state_names,
                           const std::list<std::string>& next_state_names,
                           const std::set<std::string>& inputs,
                           const std::set<std::string>& outputs,
                           const std::set<std::string>& locals) {
  // One set serves all five groups, so a latch named like an output is refused just as a name
  // repeated within one group is.
  std::set<std::string> seen;
  auto check = [&](const std::string& name) {
    if (!seen.insert(name).second)
      automaton_fatal_exit(std::string(parameters_error) + ": signal " + name +
                           " is declared twice");
  };
  for (const std::string& name : state_names) check(name);
  for (const std::string& name : next_state_names) check(name);
  for (const std::string& name : inputs) check(name);
  for (const std::string& name : outputs) check(name);
  for (const std::string& name : locals) check(name);
}

// Variables are appended, so the order of the names and of the calls fixes each index; nothing
// else records the layout.
void declare_all(Bddexpressionwood* wood, const std::string* names, int count) {
  for (int i = 0; i < count; ++i) wood->New_var_last(names[i]);
}

}  // namespace

// ---- b_autom_dec ---------------------------------------------------------------

b_autom_dec::b_autom_dec(std::list<std::string>& state_names,
                         std::list<std::string>& next_state_names, std::set<std::string>& inputs,
                         std::set<std::string>& outputs, std::set<std::string>& locals) {
  // Both lists share the count S, and the next state of latch i is found at S + i, so unequal
  // lengths would break that pairing. This is checked before anything is allocated.
  if (state_names.size() != next_state_names.size()) automaton_fatal_exit(parameters_error);
  refuse_repeated_names(state_names, next_state_names, inputs, outputs, locals);
  nb_state_vars = static_cast<int>(state_names.size());
  nb_inputs = static_cast<int>(inputs.size());
  nb_outputs = static_cast<int>(outputs.size());
  nb_locals = static_cast<int>(locals.size());
  // The converted arrays are released with delete[], here or by the automaton. The sets iterate in
  // ascending order, which gives inputs, outputs and locals their order.
  this->state_names = array_convert(state_names);
  this->next_state_names = array_convert(next_state_names);
  input_names = array_convert(inputs);
  output_names = array_convert(outputs);
  local_names = array_convert(locals);
  wood = new Bddexpressionwood(new bddpp_manager());
  handed_over = false;
  // These five calls must keep this order. With 2 latches, 1 input and 1 output, the states get 0
  // and 1, the next states 2 and 3, the input 4, the output 5, and locals start at 6.
  declare_all(wood, this->state_names, nb_state_vars);
  declare_all(wood, this->next_state_names, nb_state_vars);
  declare_all(wood, input_names, nb_inputs);
  declare_all(wood, output_names, nb_outputs);
  declare_all(wood, local_names, nb_locals);
}

b_autom_dec::~b_autom_dec() {
  if (handed_over) return;
  delete[] state_names;
  delete[] next_state_names;
  delete[] input_names;
  delete[] output_names;
  delete[] local_names;
  delete wood;
}

bddpp_manager* b_autom_dec::manager_associe() { return wood->manager; }

Bddexpressionwood* b_autom_dec::wood_associee() { return wood; }

long b_autom_dec::ident_associe(const std::string& name) {
  return wood->manager->Index_var_by_name(name);
}

// ---- b_automaton -------------------------------------------------------------------

b_automaton::b_automaton(b_autom_dec* dec, int* initial_values, bdd assertion, bdd invariant)
    : state_names(dec->state_names),
      next_state_names(dec->next_state_names),
      input_names(dec->input_names),
      output_names(dec->output_names),
      local_names(dec->local_names),
      nb_state_vars_(dec->nb_state_vars),
      nb_inputs_(dec->nb_inputs),
      nb_outputs_(dec->nb_outputs),
      nb_locals_(dec->nb_locals),
      depth(0),
      wood(dec->wood),
      initial_values(new int[dec->nb_state_vars]),
      assertion(assertion),
      invariant(invariant),
      owns_declaration_data(!dec->handed_over) {
  // Set only after the initializer list has read the flag. A second automaton on the same
  // declaration would therefore share the names and forest without owning them, and must not
  // outlive the first.
  dec->handed_over = true;
  // Copied, so the caller keeps ownership of its array, which must hold at least one value per
  // latch.
  for (int i = 0; i < nb_state_vars_; ++i) this->initial_values[i] = initial_values[i];
  keep_outputs_registers_equations();
}

b_automaton::~b_automaton() {
  working_forest.reset();  // before the forest whose manager it shares
  delete[] initial_values;
  // An automaton that merely shares the declaration's data leaves it to the owner; its own copy of
  // the initial values is already freed above.
  if (!owns_declaration_data) return;
  delete[] state_names;
  delete[] next_state_names;
  delete[] input_names;
  delete[] output_names;
  delete[] local_names;
  delete wood;
}

void b_automaton::keep_outputs_registers_equations() {
  // A variable without an equation has a null table entry and is passed over, as is an index
  // outside the variables.
  auto tag = [&](long index) {
    if (index < 0 || index >= wood->Nb_bdd_vars()) return;
    Bddexpression* equation = wood->Exp_table()[index];
    if (equation != nullptr) equation->setUserType(1);
  };
  const long S = nb_state_vars_;
  for (long i = 0; i < S; ++i) tag(S + i);
  // Outputs follow both state groups and the inputs: with 2 latches and 1 input, output 0 is at 2
  // * 2 + 1 + 0 = 5.
  for (long i = 0; i < nb_outputs_; ++i) tag(2 * S + nb_inputs_ + i);
}

bddpp_manager* b_automaton::manager_associe() { return wood->manager; }

int b_automaton::nb_state_vars() { return nb_state_vars_; }
int b_automaton::nb_inputs() { return nb_inputs_; }
int b_automaton::nb_outputs() { return nb_outputs_; }
int b_automaton::nb_locals() { return nb_locals_; }

// A negative index is treated like one past the end: "?" and the message.
std::string b_automaton::nom_input(int i) {
  if (i >= 0 && i < nb_inputs_) return input_names[i];
  std::cerr << "dans b_automaton::nom_input() : indice hors limite !" << std::endl;
  return "?";
}

std::string b_automaton::nom_output(int i) {
  if (i >= 0 && i < nb_outputs_) return output_names[i];
  std::cerr << "dans b_automaton::nom_output() : indice hors limite !" << std::endl;
  return "?";
}

std::list<long> b_automaton::sort() {
  // The equations in exp(n) order; walking `defined` instead of calling
  // exp(n) for every n avoids rescanning the table each time.
  for (long index : wood->defined) {
    // An index listed in `defined` may still have a null entry in the table.
    Bddexpression* equation = wood->Exp_table()[index];
    if (equation == nullptr) continue;
    // Dates left by an earlier call are cleared, so that sorting again does not start from old
    // values.
    equation->EarlyDate = 0;
    equation->setLateDate(0);
  }
  depth = wood->compute_dates();
  return wood->loop_detection();
}

// The vector needs room for every variable of the forest, not just the latches. Two latches
// starting at 1 and 0 among six variables give 1 0 2 2 2 2, where 2 marks an entry with no fixed
// value.
void b_automaton::etat_init(int* literals) {
  for (int i = 0; i < nb_state_vars_; ++i) literals[i] = initial_values[i];
  for (int i = nb_state_vars_; i < wood->Nb_bdd_vars(); ++i) literals[i] = 2;
}
