// One synchronous step of the automaton on explicit values.

#include "automaton/b_automaton.h"

#include "util/formspp.h"

#include <algorithm>

namespace {

std::string condition_text(bddpp_manager* manager, const bdd& f) {
  return manager->Print_sop_to_String_pref_suff("+", ".", "!", "", f, "", "", 1);
}

}  // namespace

// The order is that of earliest_sort: by early date, then by index. It is
// checked against the forest on every call, at the cost of one pass over the
// table, since the forest can change between two steps.
const std::vector<long>& b_automaton::evaluation_order() {
  const int count = wood->Nb_bdd_vars();
  const long level = wood->Nb_level();
  Bddexpression** table = wood->Exp_table();
  std::size_t matched = 0;
  bool unchanged = sorted_once;
  for (long i = 0; i < count && unchanged; ++i) {
    const Bddexpression* equation = table[i];
    if (equation == nullptr || equation->EarlyDate < 0 || equation->EarlyDate > level) continue;
    unchanged = matched < dated_equations.size() &&
                dated_equations[matched] == std::make_pair(equation->EarlyDate, i);
    ++matched;
  }
  if (unchanged && matched == dated_equations.size()) return sorted_equations;
  dated_equations.clear();
  for (long i = 0; i < count; ++i) {
    const Bddexpression* equation = table[i];
    if (equation == nullptr || equation->EarlyDate < 0 || equation->EarlyDate > level) continue;
    dated_equations.emplace_back(equation->EarlyDate, i);
  }
  std::vector<std::pair<long, long>> by_date(dated_equations);
  std::sort(by_date.begin(), by_date.end());
  sorted_equations.clear();
  for (const auto& entry : by_date) sorted_equations.push_back(entry.second);
  sorted_once = true;
  return sorted_equations;
}

int b_automaton::evaluation_etat_suivant(int* in, int report, int* out) {
  bddpp_manager* manager = wood->manager;
  const long count = manager->nb_vars;
  for (long i = 0; i < count; ++i) out[i] = in[i];
  std::string error_text;

  const std::vector<long>& order = evaluation_order();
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
