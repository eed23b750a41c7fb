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

// A value the state alone determines stays the same under every input
// vector that agrees with the state's, because fixing more entries of a
// vector only ever turns an undetermined equation into a determined one, in
// every step of the order. Such an equation needs no walk of its BDD.
void b_automaton::set_evaluation_base(const int* state_in) {
  const long count = wood->manager->nb_vars;
  std::vector<int> values(state_in, state_in + count);
  base_fixed.clear();
  for (long i = 0; i < count; ++i)
    if (values[i] != 2) base_fixed.emplace_back(i, values[i]);
  base_steps.clear();
  for (long k : evaluation_order()) {
    Bddexpression* equation = wood->Exp_table()[k];
    const int value = wood->manager->Bdd_eval_for_literal(equation->BddExp, values.data());
    const long target = target_of(*equation);
    if (target >= 0) values[target] = value;
    base_steps.push_back({equation, target, value});
  }
}

int b_automaton::evaluation_from_base(int* in, int report, int* out) {
  for (const auto& entry : base_fixed)
    if (in[entry.first] != entry.second) return evaluation_etat_suivant(in, report, out);
  if (base_steps.empty()) return evaluation_etat_suivant(in, report, out);
  const long count = wood->manager->nb_vars;
  for (long i = 0; i < count; ++i) out[i] = in[i];
  return evaluate_steps(base_steps, report, out);
}

long b_automaton::target_of(const Bddexpression& equation) const {
  if (equation.BddVar.node() == nullptr) return -1;
  const long index = wood->manager->Bdd_if_index(equation.BddVar);
  return index >= 0 && index < wood->manager->nb_vars ? index : -1;
}

int b_automaton::evaluate_steps(const std::vector<evaluation_step>& steps, int report, int* out) {
  bddpp_manager* manager = wood->manager;
  std::string error_text;
  bool undetermined = false;
  for (const evaluation_step& step : steps) {
    const Bddexpression& equation = *step.equation;
    const int value =
        step.known != 2 ? step.known : manager->Bdd_eval_for_literal(equation.BddExp, out);
    if (step.target >= 0) out[step.target] = value;
    if (value != 2) continue;
    undetermined = true;
    if (report == 0) continue;
    error_text += "ERROR IN EVALUATION: \n\n";
    if (equation.BddVar.node() != nullptr) {
      error_text += " because the variable " + condition_text(manager, equation.BddVar) +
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

int b_automaton::evaluation_etat_suivant(int* in, int report, int* out) {
  const long count = wood->manager->nb_vars;
  for (long i = 0; i < count; ++i) out[i] = in[i];
  const std::vector<long>& order = evaluation_order();
  if (order.empty()) {
    if (report != 0) fl_show_Smessages("ERROR IN SORTING EQUATIONS ... ");
    return 0;
  }
  general_steps.clear();
  for (long k : order) {
    Bddexpression* equation = wood->Exp_table()[k];
    general_steps.push_back({equation, target_of(*equation), 2});
  }
  return evaluate_steps(general_steps, report, out);
}
