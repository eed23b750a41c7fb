/*
 * Cofactors the equations of a forest by a state in one ordered pass, writing each constant it
 * finds back into the literals that later equations are cofactored by. The order comes from a plan
 * that is reused while the forest still matches it and made again otherwise. A forest that one
 * pass cannot serve is recorded as well, so it is refused for the next states without being
 * analysed again.
 */
#include "automaton/state_equations.h"

bool state_equations::simplify(Bddexpressionwood& forest, const bdd& state,
                               std::vector<examined_equation>& examined) {
  bddpp_manager* manager = forest.manager;
  if (!manager->Bdd_is_cube(state) || manager->Bdd_is_tautology(state)) return false;
  if (!plan_matches(forest)) plan_usable = make_plan(forest);
  if (!plan_usable) return false;

  // 2 stands for a variable without a value; 0 and 1 are values.
  literals.assign(manager->nb_vars, 2);
  for (const auto& literal : cube_literal_list(state)) literals[literal.first] = literal.second;
  examined.clear();
  for (const planned_equation& planned : plan) {
    // The literals grow during the loop. If the equation of variable 5 came out constant 0 and the
    // state leaves 5 free, literals[5] went from 2 to 0, and a later "5 or 7" becomes just 7 here.
    bdd function = Bdd_cofactor_by_literals(planned.function, literals.data());
    if (!manager->Bdd_is_tautology(function)) {
      examined.push_back({planned.index, planned.equation->BddVar, function});
      continue;
    }
    // The users of a variable the state fixes were cofactored by the
    // state's value, whatever the variable's equation gives.
    if (literals[planned.index] == 2)
      literals[planned.index] = manager->Bdd_is_tautology(function, 1) ? 1 : 0;
  }
  return true;
}

bool state_equations::plan_matches(const Bddexpressionwood& forest) const {
  // The loop below visits only planned equations, so one added to the forest shows up through the
  // size of `defined`.
  if (&forest != planned_forest || forest.Nb_level() != planned_level ||
      forest.manager->nb_vars != planned_variable_count || forest.defined.size() != plan.size())
    return false;
  for (const planned_equation& planned : plan) {
    const Bddexpression* equation = forest.exp_table[planned.index];
    if (equation != planned.equation || equation->BddExp != planned.function ||
        equation->Abstraction != planned.abstraction ||
        forest.late_dates[planned.index] != planned.late_date)
      return false;
  }
  return true;
}

bool state_equations::make_plan(Bddexpressionwood& forest) {
  planned_forest = &forest;
  planned_level = forest.Nb_level();
  planned_variable_count = forest.manager->nb_vars;
  plan.clear();
  auto record = [&](long index) {
    const Bddexpression* equation = forest.exp_table[index];
    plan.push_back({index, equation, equation->BddExp, forest.late_dates[index],
                    equation->Abstraction});
  };
  // Entries outside the plan's equations are -1.
  std::vector<long> position(planned_variable_count, -1);
  // Positions are complete before any dependency is tested, so a use of a later equation is seen
  // as such.
  for (long index : forest.latest_sort()) {
    position[index] = static_cast<long>(plan.size());
    record(index);
  }
  if (plan.size() != forest.defined.size()) {
    // An equation dated out of range is simplified by the copy but would be
    // left out here: the plan still records the forest, to be matched.
    plan.clear();
    for (long index : forest.defined) record(index);
    return false;
  }
  for (const planned_equation& planned : plan) {
    // Refusing here leaves the plan filled, which lets plan_matches recognise the same forest next
    // time.
    if (planned.abstraction != 0 || planned.function.node() == nullptr) return false;
    forest.manager->Indices_depend_on(planned.function, scratch);
    // A variable without an equation has position -1 and passes. An equation at position 0 using
    // the one at position 1 fails, as 1 >= 0, and so does one that uses its own variable.
    for (long used : scratch)
      if (used < planned_variable_count && position[used] >= position[planned.index]) return false;
  }
  return true;
}
