#include "fsm/FSM.h"

#include "fsm/internal/bdd_memo.h"

#include <list>
#include <map>
#include <ostream>
#include <string>

// Every line ends with a plain '\n' and the stream is flushed once at the
// end: the bytes are those of a flush per line, without its cost.
std::ostream& FSM::ZRT_put(std::ostream& os) const {
  os << "Name: " << name << " : 0;\n"
     << "Type: \nbool\n;\n\n"
     << "Input: ";
  for (int i = 0; i < inputs_number; ++i) {
    if (i > 0) os << ",\n";
    os << inputs[i].my_name() << ": bool";
  }
  os << ";\n\n"
     << "Sensor: \n;\n\n"
     << "Output: ";
  for (int k = 0; k < actions_number; ++k) {
    if (k > 0) os << ", \n";
    os << actions[k] << ": bool";
  }
  os << ";\n"
     << "Local: \n;\n\n"
     << "Variable: \n;\n\n"
     << "Run: \n;\n\n"
     << "Function: \n;\n\n"
     << "Constant: \n;\n\n"
     << "Star: \n";
  for (int i = 0; i < states_number; ++i)
    os << "NS: \"state" << i << "\" 1 1 : -1 : " << (i + 1 < states_number ? ',' : ';') << '\n';

  os << "\nTransition:\n"
     << "From: -1  To: " << initial_state - 1 << " By: 0.0, 0.0 : 0.0 0.0 \"\" / ,\n";
  // Conditions and products of outputs repeat from state to state: each
  // text is made once. A handle of another manager than the one that
  // prints it is printed without the memo, which is keyed by the handle.
  bdd_memo<std::string> condition_texts;
  auto condition_text = [&](const bdd& f) {
    return ::condition_text(*manager, f, irredundant_conditions, " or ", " and ", "not ");
  };
  std::map<bddpp_manager*, bdd_memo<std::string>> emitted_texts;
  auto emitted_text = [&](const FSM_transition& transition) {
    std::string text;
    for (int index : transition.get_ident_actions_list(actions_number, actions)) {
      text += std::to_string(index);
      text += ' ';
    }
    return text;
  };
  for (int t = 0; t < transitions_number; ++t) {
    const FSM_transition& transition = transitions[t];
    os << "From: " << transition.pre_state - 1 << " To: " << transition.post_state - 1
       << " By: 2.0, 0.0 2.0,2.0 : 2.0 1.0 \"";
    if (manager != nullptr) {
      if (manager->Bdd_is_tautology(conditions[t], 1))
        os << "tick";
      else if (conditions[t].manager_ref() == manager)
        os << condition_texts.get(conditions[t], condition_text);
      else
        os << condition_text(conditions[t]);
    }
    os << "\" / ";
    if (transition.manager != nullptr && transition.actions.manager_ref() == transition.manager)
      os << emitted_texts[transition.manager].get(
          transition.actions, [&](const bdd&) { return emitted_text(transition); });
    else
      os << emitted_text(transition);
    os << (t + 1 < transitions_number ? ',' : ';') << '\n';
  }
  os << '\n';
  os.flush();
  return os;
}
