/*
 * Writes an automaton as readable text: a header, a numbered table of transitions and a tree for
 * each state added. Transitions and trees go to two spools as they arrive, and finish() puts the
 * header in front of them once the totals are known. The texts of conditions, actions and tree
 * products are memoized by function, so a function met again need not be printed anew. Streaming
 * an FSM builds such a writer and has write_whole_automaton() run it; streaming a lone transition
 * uses neither spool nor memo.
 */
#include "fsm/FSM.h"

#include "fsm/automaton_writer.h"

#include "fsm/internal/bdd_memo.h"
#include "fsm/internal/debug_tree.h"

#include <memory>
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
  // Reached only by a value outside the four cases; the input's line then ends after its colon and
  // space.
  return "";
}

// "(pre,post,condition,actions)" with the texts of the memo.
void put_transition(std::ostream& os, const FSM_transition& transition, bool irredundant_conditions,
                    bdd_memo<std::string>& condition_texts, bdd_memo<std::string>& sop_texts) {
  bddpp_manager* manager = transition.manager;
  // The manager may be null here: the lambdas that use it are called only behind the null checks
  // below, which leave both fields empty, as in (1,2,,).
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
  // Actions have a memo of their own because conditions go through condition_text(): one function
  // may have a different text in each role.
  if (manager != nullptr) put_text(transition.actions, sop_texts, sop_text);
  os << ')';
}

}  // namespace

// The condition is printed here as a plain sum of products, whatever irredundant_conditions says,
// so it may differ from the same transition's row in the table.
std::ostream& operator<<(std::ostream& os, const FSM_transition& transition) {
  os << '(' << transition.pre_state << ',' << transition.post_state << ',';
  if (transition.manager != nullptr)
    os << transition.manager->Print_sop_to_String("+", ".", "!", "", transition.expression_trans, 1);
  os << ',';
  if (transition.manager != nullptr)
    os << transition.manager->Print_sop_to_String("+", ".", "!", "", transition.actions, 1);
  return os << ')';
}

namespace {

// The header, the transition table and the states' trees, which the header
// counts, each in its own spool until the end. Every line ends with a plain
// '\n' and the stream is flushed once at the end: the bytes are those of a
// flush per line, without its cost.
class readable_writer : public automaton_writer {
 public:
  readable_writer(const automaton_description& description, const spool_maker& make_spool)
      : description(description), transition_table(make_spool()), state_trees(make_spool()) {}

  bool needs_decision_trees() const override { return true; }

  void add_transitions(const FSM_transition* transitions, std::size_t count) override {
    std::ostream& os = transition_table->stream();
    for (std::size_t t = 0; t < count; ++t) {
      // The number runs on from one call to the next: batches of 3 and 2 transitions are numbered
      // 0 to 2, then 3 and 4, which leaves 5 for finish() to print as the count.
      os << transitions_number++ << ' ';
      put_transition(os, transitions[t], description.irredundant_conditions, condition_texts, sop_texts);
      os << '\n';
    }
  }

  // Without a manager every tree is a single leaf.
  void add_state_tree(int state, BTree<FSM_dec_node>& tree) override {
    std::ostream& os = state_trees->stream();
    os << "etat: " << state << '\n';
    if (description.manager != nullptr)
      put_debug_tree(os, *description.manager, tree, 0, product_texts);
    else
      os << "goto " << tree.item_value().post_state;
    // A lone leaf's line is still open here: the first newline ends it, the second leaves a blank
    // line.
    os << "\n\n";
  }

  void keep(bdd_collector& collector) override {
    condition_texts.keep(collector, most_texts_kept);
    sop_texts.keep(collector, most_texts_kept);
    product_texts.keep(collector, most_texts_kept);
  }

  // To be called after the last transition and tree have been added: the count and both spools are
  // taken as they stand.
  void finish(const automaton_totals& totals, std::ostream& os) override {
    write_header(totals, os);
    os << "nombre de transitions: " << transitions_number << '\n'
       << "table des transitions\n";
    transition_table->copy_to(os);
    os << '\n'
       << "nombre d'etats: " << totals.states_number << " initial: " << description.initial_state
       << " final: " << description.final_state << '\n';
    state_trees->copy_to(os);
    os << '\n';
    os.flush();
  }

 private:
  void write_header(const automaton_totals& totals, std::ostream& os) const {
    os << "NOM: " << description.name << "\n\n"
       << "nombre d'entrees: " << description.inputs.size() << "\n\n"
       << "table des entrees\n";
    for (std::size_t i = 0; i < description.inputs.size(); ++i)
      os << i << ' ' << description.inputs[i].my_name() << ": " << type_name(description.inputs[i].my_type())
         << '\n';
    os << '\n'
       << "nombre de sorties: " << description.outputs.size() << '\n';
    for (std::size_t j = 0; j < description.outputs.size(); ++j) os << j << ' ' << description.outputs[j] << '\n';
    os << '\n'
       << "table des BDDs de base\n";
    // Without a manager there are no variables to name: the heading stays with no lines under it,
    // and the blank line that closes the section is left out too.
    if (description.manager == nullptr) return;
    for (int k = 0; k < totals.variables_number; ++k)
      os << k << ' ' << description.manager->Name_var_by_index(k) << '\n';
    os << '\n';
  }

  // Held by value, so the writer does not need the argument of its constructor to live on; the
  // manager it points to must still outlive the writer.
  automaton_description description;
  std::unique_ptr<spool> transition_table;
  std::unique_ptr<spool> state_trees;
  long transitions_number = 0;
  bdd_memo<std::string> condition_texts;
  bdd_memo<std::string> sop_texts;
  bdd_memo<std::string> product_texts;
};

}  // namespace

std::unique_ptr<automaton_writer> make_readable_writer(const automaton_description& description,
                                                       const spool_maker& make_spool) {
  return std::make_unique<readable_writer>(description, make_spool);
}

// The writer puts nothing on the stream before finish(), so both sections are held in their spools
// until then.
std::ostream& operator<<(std::ostream& os, const FSM& fsm) {
  std::unique_ptr<automaton_writer> writer = make_readable_writer(description_of(fsm), make_memory_spool);
  write_whole_automaton(fsm, *writer, os);
  return os;
}
