#include "fsm/FSM.h"

#include <ostream>
#include <string>

namespace {

// A Graphviz double-quoted string: only the quote and the backslash need escaping.
std::string quoted(const std::string& text) {
  std::string result = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') result += '\\';
    result += c;
  }
  return result + '"';
}

}  // namespace

// States keep the numbers of the readable listing. The initial state is drawn
// with a double circle: netfold's automata have no final state that the usual
// meaning of that mark could be confused with.
std::ostream& FSM::DOT_put(std::ostream& os) const {
  os << "digraph " << quoted(name) << " {\n"
     << "  label=" << quoted(name) << ";\n"
     << "  labelloc=t;\n"
     << "  rankdir=LR;\n"
     << "  node [shape=circle];\n";
  // Without transitions the initial state is still there to draw.
  int last_state = states_number > 0 ? states_number - 1 : initial_state;
  for (int s = 1; s <= last_state; ++s) {
    os << "  " << s;
    if (s == initial_state) os << " [shape=doublecircle]";
    os << ";\n";
  }
  for (int t = 0; t < transitions_number; ++t) {
    const FSM_transition& transition = transitions[t];
    std::string label;
    if (transition.manager != nullptr)
      label = condition_text(*transition.manager, transition.expression_trans, irredundant_conditions, "+",
                             ".", "!") +
              " / " + transition.manager->Print_sop_to_String("+", ".", "!", "", transition.actions, 1);
    os << "  " << transition.pre_state << " -> " << transition.post_state << " [label=" << quoted(label)
       << "];\n";
  }
  os << "}\n";
  os.flush();
  return os;
}
