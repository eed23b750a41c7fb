#include "fsm/FSM.h"

#include "fsm/automaton_writer.h"

#include "fsm/internal/bdd_memo.h"

#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <string>

namespace {

// The transitions wait in a spool for the state list, which the header
// gives first; the separator after each transition is written once the next
// one shows it was not the last. Every line ends with a plain '\n' and the
// stream is flushed once at the end: the bytes are those of a flush per
// line, without its cost.
class morvik_writer : public automaton_writer {
 public:
  morvik_writer(const automaton_description& description, const spool_maker& make_spool)
      : description(description), transition_lines(make_spool()) {}

  // A state's lines go to the spool in few writes: a state of a million
  // transitions does not hold all its text at once.
  void add_transitions(const FSM_transition* transitions, std::size_t count) override {
    constexpr std::size_t written_from = std::size_t(1) << 20;
    lines.clear();
    for (std::size_t t = 0; t < count; ++t) {
      if (transitions_number++ > 0) lines += ",\n";
      append_transition(transitions[t], lines);
      if (lines.size() >= written_from) write_lines();
    }
    write_lines();
  }

  void finish(const automaton_totals& totals, std::ostream& os) override {
    write_declarations(os);
    for (int i = 0; i < totals.states_number; ++i)
      os << "NS: \"state" << i << "\" 1 1 : -1 : " << (i + 1 < totals.states_number ? ',' : ';') << '\n';
    os << "\nTransition:\n"
       << "From: -1  To: " << description.initial_state - 1 << " By: 0.0, 0.0 : 0.0 0.0 \"\" / ,\n";
    transition_lines->copy_to(os);
    if (transitions_number > 0) os << ";\n";
    os << '\n';
    os.flush();
  }

 private:
  void write_declarations(std::ostream& os) const {
    os << "Name: " << description.name << " : 0;\n"
       << "Type: \nbool\n;\n\n"
       << "Input: ";
    for (std::size_t i = 0; i < description.inputs.size(); ++i) {
      if (i > 0) os << ",\n";
      os << description.inputs[i].my_name() << ": bool";
    }
    os << ";\n\n"
       << "Sensor: \n;\n\n"
       << "Output: ";
    for (std::size_t k = 0; k < description.outputs.size(); ++k) {
      if (k > 0) os << ", \n";
      os << description.outputs[k] << ": bool";
    }
    os << ";\n"
       << "Local: \n;\n\n"
       << "Variable: \n;\n\n"
       << "Run: \n;\n\n"
       << "Function: \n;\n\n"
       << "Constant: \n;\n\n"
       << "Star: \n";
  }

  void write_lines() {
    transition_lines->stream().write(lines.data(), static_cast<std::streamsize>(lines.size()));
    lines.clear();
  }

  // Conditions and products of outputs repeat from state to state: each
  // text is made once. A handle of another manager than the one that
  // prints it is printed without the memo, which is keyed by the handle.
  void append_transition(const FSM_transition& transition, std::string& text) {
    bddpp_manager* manager = description.manager;
    text += "From: ";
    text += std::to_string(transition.pre_state - 1);
    text += " To: ";
    text += std::to_string(transition.post_state - 1);
    text += " By: 2.0, 0.0 2.0,2.0 : 2.0 1.0 \"";
    const bdd& condition = transition.expression_trans;
    if (manager != nullptr) {
      if (manager->Bdd_is_tautology(condition, 1))
        text += "tick";
      else if (condition.manager_ref() == manager)
        text += condition_texts.get(condition, [&](const bdd& f) { return condition_text(f); });
      else
        text += condition_text(condition);
    }
    text += "\" / ";
    if (transition.manager != nullptr && transition.actions.manager_ref() == transition.manager)
      text += emitted_texts[transition.manager].get(transition.actions,
                                                    [&](const bdd&) { return emitted_text(transition); });
    else
      text += emitted_text(transition);
  }

  void keep(bdd_collector& collector) override {
    condition_texts.keep(collector, most_texts_kept);
    for (auto& texts : emitted_texts) texts.second.keep(collector, most_texts_kept);
  }

  std::string condition_text(const bdd& f) const {
    return ::condition_text(*description.manager, f, description.irredundant_conditions, " or ", " and ", "not ");
  }

  std::string emitted_text(const FSM_transition& transition) {
    std::string text;
    for (int index : transition.get_ident_actions_list(static_cast<int>(description.outputs.size()),
                                                       description.outputs.data())) {
      text += std::to_string(index);
      text += ' ';
    }
    return text;
  }

  automaton_description description;
  std::unique_ptr<spool> transition_lines;
  long transitions_number = 0;
  std::string lines;  // of a state, its storage kept
  bdd_memo<std::string> condition_texts;
  std::map<bddpp_manager*, bdd_memo<std::string>> emitted_texts;
};

}  // namespace

std::unique_ptr<automaton_writer> make_morvik_writer(const automaton_description& description,
                                                     const spool_maker& make_spool) {
  return std::make_unique<morvik_writer>(description, make_spool);
}

std::ostream& FSM::ZRT_put(std::ostream& os) const {
  std::unique_ptr<automaton_writer> writer = make_morvik_writer(description_of(*this), make_memory_spool);
  write_whole_automaton(*this, *writer, os);
  return os;
}
