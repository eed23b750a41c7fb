/*
 * Turns lists of inputs, outputs and transitions into an automaton held in arrays, and answers
 * queries on it. Construction moves the transitions into their array, then derives the condition
 * array and the state count, and only then can the decision trees be built, since their array has
 * one slot per state. The trees are made either at the end of construction or on the first
 * request, and the destructor frees them with the other arrays. Separate helpers turn a condition
 * into a list of products or into text.
 */
#include "fsm/FSM.h"

#include "fsm/automaton_writer.h"

#include "util/list_helpers.h"

#include <algorithm>
#include <iostream>
#include <utility>
#include <vector>

namespace {

// A handle is taken over only when it holds both a manager and a node.
bdd handle_or_empty(const bdd& f) {
  if (f.manager_ref() == nullptr || f.node() == nullptr) return bdd();
  return f;
}

// Indexes into `transitions` grouped by pre state, each group in increasing
// transition order; one pass instead of one scan of all transitions per state.
std::vector<std::vector<int>> transitions_by_pre_state(const FSM_transition* transitions,
                                                       int transitions_number,
                                                       int states_number) {
  std::vector<std::vector<int>> groups(states_number);
  for (int t = 0; t < transitions_number; ++t) {
    int pre_state = transitions[t].pre_state;
    // With the state count computed by index_transitions, only a negative pre state can fail this
    // test; such a transition belongs to no group and so reaches no decision tree.
    if (pre_state >= 0 && pre_state < states_number) groups[pre_state].push_back(t);
  }
  return groups;
}

}  // namespace

FSM_input::FSM_input(FSM_type_input type, const std::string& name) : type(type), name(name) {}

std::string FSM_input::my_name() const { return name; }

FSM_type_input FSM_input::my_type() const { return type; }

FSM_transition::FSM_transition(bddpp_manager* manager, int pre_state, int post_state,
                               bdd condition, bdd actions)
    : manager(manager), pre_state(pre_state), post_state(post_state) {
  // Without a manager both handles stay default-constructed, whatever was passed in.
  if (manager == nullptr) return;
  expression_trans = handle_or_empty(condition);
  this->actions = handle_or_empty(actions);
}

// The in-class initializers have run before the body, so the assignment works on a fully formed
// object.
FSM_transition::FSM_transition(const FSM_transition& other) { *this = other; }

FSM_transition& FSM_transition::operator=(const FSM_transition& other) {
  manager = other.manager;
  pre_state = other.pre_state;
  post_state = other.post_state;
  // The old handles must be replaced here too, or the target would keep BDDs from its former
  // manager beside a null one.
  if (other.manager == nullptr) {
    expression_trans = bdd();
    actions = bdd();
  } else {
    expression_trans = handle_or_empty(other.expression_trans);
    actions = handle_or_empty(other.actions);
  }
  return *this;
}

std::list<int> FSM_transition::get_ident_actions_list(int count, std::string* names) const {
  if (manager == nullptr) return {};
  std::vector<long> variables;
  // A name that yields no variable still takes its slot, so positions in the vector stay equal to
  // positions in names.
  for (int i = 0; i < count; ++i) variables.push_back(manager->Index_var_by_name(names[i]));
  const std::vector<int> emitted = emitted_positions(variables);
  return std::list<int>(emitted.begin(), emitted.end());
}

std::vector<int> FSM_transition::emitted_positions(const std::vector<long>& variables) const {
  std::vector<int> emitted;
  if (manager == nullptr) return emitted;
  emitted.reserve(variables.size());
  // Actions that are no single product have no one path to read, so each variable is tested on its
  // own.
  if (actions.node() == nullptr || !manager->Bdd_is_cube(actions)) {
    for (std::size_t i = 0; i < variables.size(); ++i)
      if (manager->Variable_awaited(actions, variables[i])) emitted.push_back(static_cast<int>(i));
    return emitted;
  }
  // The actions are a product of literals as a rule; reading its one path
  // keeps nothing in the manager, where a support query per transition would
  // keep as many supports as there are distinct output products.
  const std::vector<long> present = manager->Bdd_cube_variables(actions);
  // The search relies on present being in increasing order, while variables may come in any order.
  // With present {2, 4} and variables {4, -1, 2}, the result is {0, 2}.
  for (std::size_t i = 0; i < variables.size(); ++i)
    if (std::binary_search(present.begin(), present.end(), variables[i])) emitted.push_back(static_cast<int>(i));
  return emitted;
}

// Works on a copy of the list, because the constructor it delegates to empties the one it
// receives.
FSM::FSM(bddpp_manager* manager, std::string name, int initial_state, int final_state,
         const std::list<FSM_input>& inputs, const std::list<std::string>& outputs,
         const std::list<FSM_transition>& transitions, bool trees_now)
    : FSM(manager, std::move(name), initial_state, final_state, inputs, outputs,
          std::list<FSM_transition>(transitions), trees_now) {}

FSM::FSM(bddpp_manager* manager, std::string name, int initial_state, int final_state,
         const std::list<FSM_input>& inputs, const std::list<std::string>& outputs,
         std::list<FSM_transition>&& transitions, bool trees_now)
    : manager(manager),
      name(std::move(name)),
      inputs_number(static_cast<int>(inputs.size())),
      inputs(array_convert(inputs)),
      variables_number(manager != nullptr ? static_cast<int>(manager->nb_vars) : 0),
      transitions_number(static_cast<int>(transitions.size())),
      transitions(new FSM_transition[transitions.size()]),
      conditions(new bdd[transitions.size()]),
      decision_trees(nullptr),
      states_number(0),
      initial_state(initial_state),
      final_state(final_state),
      actions_number(static_cast<int>(outputs.size())),
      actions(array_convert(outputs)) {
  // The bound was taken from the list's size before the first removal, so popping does not shorten
  // the loop. At most one transition is held twice at any time.
  for (int t = 0; t < transitions_number; ++t) {
    this->transitions[t] = transitions.front();
    transitions.pop_front();
  }
  index_transitions(trees_now);
}

void FSM::index_transitions(bool trees_now) {
  for (int t = 0; t < transitions_number; ++t) {
    conditions[t] = transitions[t].expression_trans;
    // Transitions 0 to 3 and 3 to 1 give a count of 4: state 2 gets a slot although no transition
    // names it. The initial and final states do not enter the count.
    if (transitions[t].pre_state >= states_number) states_number = transitions[t].pre_state + 1;
    if (transitions[t].post_state >= states_number) states_number = transitions[t].post_state + 1;
  }
  if (trees_now) build_decision_trees();
}

BTree<FSM_dec_node>** FSM::built_decision_trees() const {
  // The member is mutable, which lets a const automaton fill it on first use.
  if (decision_trees == nullptr) build_decision_trees();
  return decision_trees;
}

void FSM::build_decision_trees() const {
  // Even with zero states this pointer is not null, so a later request does not build again.
  decision_trees = new BTree<FSM_dec_node>*[states_number];
  std::vector<std::vector<int>> groups = transitions_by_pre_state(transitions, transitions_number, states_number);
  decision_tree_builder builder(manager);
  std::vector<const FSM_transition*> state_transitions;
  for (int s = 0; s < states_number; ++s) {
    state_transitions.clear();
    // The pointers refer into the transitions array, which keeps its place for the automaton's
    // whole life.
    for (int t : groups[s]) state_transitions.push_back(&transitions[t]);
    decision_trees[s] = builder.tree_of(s, state_transitions.data(), state_transitions.size());
  }
}

FSM::~FSM() {
  delete[] conditions;
  // The trees go before the array that points to them, and the null test covers trees that were
  // never requested. The manager is left alone, as it is not owned.
  for (int s = 0; decision_trees != nullptr && s < states_number; ++s) delete_decision_tree(decision_trees[s]);
  delete[] decision_trees;
  delete[] inputs;
  delete[] transitions;
  delete[] actions;
}

void FSM::set_state_registers(state_registers registers) { this->registers = std::move(registers); }

const std::vector<std::string>& FSM::register_names() const { return registers.names(); }

std::vector<bool> FSM::state_values(int state) const { return registers.values_of(state); }

std::string FSM::get_input(int i) const {
  if (i < 0 || i >= inputs_number) {
    std::cerr << "ERREUR D'ACCES DANS 'get_inputs'" << std::endl;
    return "?";
  }
  return inputs[i].my_name();
}

void condition_cover(bddpp_manager& manager, const bdd& condition, bool irredundant, int type,
                     std::list<bdd>& cover) {
  // The irredundant cover takes no type, so that argument counts only in the other branch.
  if (irredundant)
    manager.Bdd_irredundant_cover(condition, cover);
  else
    manager.Bdd_sop(condition, cover, type);
}

std::string condition_text(bddpp_manager& manager, const bdd& condition, bool irredundant,
                           const char* or_sep, const char* and_sep, const char* not_before) {
  if (!irredundant) return manager.Print_sop_to_String(or_sep, and_sep, not_before, "", condition, 1);
  std::list<bdd> cover;
  manager.Bdd_irredundant_cover(condition, cover);
  // An empty cover has no product to print, and the loop below would return an empty text.
  if (cover.empty()) return "0";
  std::string text;
  for (const bdd& product : cover) {
    // The separator is added only after earlier text, so three products get two separators and
    // none leads or trails.
    if (!text.empty()) text += or_sep;
    text += manager.Print_product_to_String(and_sep, not_before, "", product);
  }
  return text;
}
