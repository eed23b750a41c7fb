#include "fsm/FSM.h"

#include "fsm/internal/bdd_memo.h"
#include "fsm/internal/debug_tree.h"

#include <ostream>
#include <string>

namespace {

const char* type_name(FSM_type_input type) {
  switch (type) {
    case FSM_undefined: return "undefined";
    case FSM_pure: return "pure";
    case FSM_bool: return "bool";
    case FSM_integer: return "integer";
  }
  return "";
}

// "(pre,post,condition,actions)" with the texts of the memo.
void put_transition(std::ostream& os, const FSM_transition& transition, bool irredundant_conditions,
                    bdd_memo<std::string>& condition_texts, bdd_memo<std::string>& sop_texts) {
  bddpp_manager* manager = transition.manager;
  auto sop_text = [&](const bdd& f) { return manager->Print_sop_to_String("+", ".", "!", "", f, 1); };
  auto text_of_condition = [&](const bdd& f) {
    return condition_text(*manager, f, irredundant_conditions, "+", ".", "!");
  };
  // The memos are keyed by the handle's manager: a handle of another
  // manager than the transition's is printed without them.
  auto put_text = [&](const bdd& f, bdd_memo<std::string>& texts, auto text_of) {
    if (f.manager_ref() == manager)
      os << texts.get(f, text_of);
    else
      os << text_of(f);
  };
  os << '(' << transition.pre_state << ',' << transition.post_state << ',';
  if (manager != nullptr) put_text(transition.expression_trans, condition_texts, text_of_condition);
  os << ',';
  if (manager != nullptr) put_text(transition.actions, sop_texts, sop_text);
  os << ')';
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const FSM_transition& transition) {
  os << '(' << transition.pre_state << ',' << transition.post_state << ',';
  if (transition.manager != nullptr)
    os << transition.manager->Print_sop_to_String("+", ".", "!", "", transition.expression_trans, 1);
  os << ',';
  if (transition.manager != nullptr)
    os << transition.manager->Print_sop_to_String("+", ".", "!", "", transition.actions, 1);
  return os << ')';
}

// Every line ends with a plain '\n' and the stream is flushed once at the
// end: the bytes are those of a flush per line, without its cost.
std::ostream& operator<<(std::ostream& os, const FSM& fsm) {
  os << "NOM: " << fsm.name << "\n\n"
     << "nombre d'entrees: " << fsm.inputs_number << "\n\n"
     << "table des entrees\n";
  for (int i = 0; i < fsm.inputs_number; ++i)
    os << i << ' ' << fsm.inputs[i].my_name() << ": " << type_name(fsm.inputs[i].my_type())
       << '\n';
  os << '\n'
     << "nombre de sorties: " << fsm.actions_number << '\n';
  for (int j = 0; j < fsm.actions_number; ++j) os << j << ' ' << fsm.actions[j] << '\n';
  os << '\n'
     << "table des BDDs de base\n";
  if (fsm.manager != nullptr) {
    for (int k = 0; k < fsm.variables_number; ++k)
      os << k << ' ' << fsm.manager->Name_var_by_index(k) << '\n';
    os << '\n';
  }
  os << "nombre de transitions: " << fsm.transitions_number << '\n'
     << "table des transitions\n";
  {
    bdd_memo<std::string> condition_texts;
    bdd_memo<std::string> sop_texts;
    for (int t = 0; t < fsm.transitions_number; ++t) {
      os << t << ' ';
      put_transition(os, fsm.transitions[t], fsm.irredundant_conditions, condition_texts, sop_texts);
      os << '\n';
    }
  }
  os << '\n'
     << "nombre d'etats: " << fsm.states_number << " initial: " << fsm.initial_state
     << " final: " << fsm.final_state << '\n';
  bdd_memo<std::string> product_texts;
  BTree<FSM_dec_node>** trees = fsm.built_decision_trees();
  for (int s = 0; s < fsm.states_number; ++s) {
    os << "etat: " << s << '\n';
    BTree<FSM_dec_node>& tree = *trees[s];
    // Without a manager every tree is a single leaf.
    if (fsm.manager != nullptr)
      put_debug_tree(os, *fsm.manager, tree, 0, product_texts);
    else
      os << "goto " << tree.item_value().post_state;
    os << "\n\n";
  }
  os << '\n';
  os.flush();
  return os;
}
