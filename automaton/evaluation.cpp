// One synchronous step of the automaton on explicit values.

#include "automaton/b_automaton.h"

#include "util/formspp.h"

namespace {

std::string condition_text(bddpp_manager* manager, const bdd& f) {
  return manager->Print_sop_to_String_pref_suff("+", ".", "!", "", f, "", "", 1);
}

}  // namespace

int b_automaton::evaluation_etat_suivant(int* in, int report, int* out) {
  bddpp_manager* manager = wood->manager;
  const long count = manager->nb_vars;
  for (long i = 0; i < count; ++i) out[i] = in[i];
  std::string error_text;

  std::list<long> order = wood->earliest_sort();
  if (order.empty()) {
    if (report != 0) {
      error_text = "ERROR IN SORTING EQUATIONS ... ";
      fl_show_Smessages(error_text);
    }
    return 0;
  }

  bool undetermined = false;
  for (long k : order) {
    Bddexpression* equation = wood->Exp_table()[k];
    int value = manager->Bdd_eval_for_literal(equation->BddExp, out);
    bool has_left_member = equation->BddVar.node() != nullptr;
    if (has_left_member) {
      long index = manager->Bdd_if_index(equation->BddVar);
      if (index >= 0 && index < count) out[index] = value;
    }
    if (value != 2) continue;
    undetermined = true;
    if (report == 0) continue;
    error_text += "ERROR IN EVALUATION: \n\n";
    if (has_left_member) {
      error_text += " because the variable " + condition_text(manager, equation->BddVar) +
                    "  depends on " + condition_text(manager, manager->Literals_to_bdd(out)) +
                    "\n\n and I don't know how to evaluate it!\n";
    } else {
      error_text += " left member of equation ";
      error_text += " not defined\n";
    }
  }
  if (undetermined) {
    if (report != 0) fl_show_Smessages(error_text);
    return 0;
  }
  for (int i = 0; i < nb_state_vars_; ++i) out[i] = out[nb_state_vars_ + i];
  return 1;
}
