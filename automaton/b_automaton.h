#ifndef NETFOLD_AUTOMATON_B_AUTOMATON_H
#define NETFOLD_AUTOMATON_B_AUTOMATON_H

// The symbolic automaton: latches, inputs, outputs and local signals as BDD
// variables, their equations in an expression forest, one-step evaluation on
// explicit values and the input conditions of a state.
//
// Variable layout (also the layout of every literal vector): S current-state
// variables, S next-state variables, then inputs, outputs and locals, each of
// the last three groups in ascending name order.

#include "automaton/state_equations.h"
#include "bdd/bddpp.h"
#include "expr/Bddexpression.h"

class bdd_collector;

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iostream>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

/// Declaration of an automaton: the names of its signals, the manager, the
/// forest and every variable in the fixed layout.
class b_autom_dec {
 public:
  /// Creates the manager, the forest and the variables. Ends the process
  /// with exit code 1 when the two state lists differ in length, or when a
  /// name appears twice (in one group or in two groups), since the layout
  /// would no longer hold.
  b_autom_dec(std::list<std::string>& state_names, std::list<std::string>& next_state_names,
              std::set<std::string>& inputs, std::set<std::string>& outputs,
              std::set<std::string>& locals);
  /// Releases the names and the forest unless an automaton has taken them over.
  ~b_autom_dec();
  b_autom_dec(const b_autom_dec&) = delete;
  b_autom_dec& operator=(const b_autom_dec&) = delete;

  /// The forest's manager.
  bddpp_manager* manager_associe();
  /// The forest, where the reader registers the equations.
  Bddexpressionwood* wood_associee();
  /// Variable index of `name`; -1 when unknown.
  long ident_associe(const std::string& name);

  /// Where old_sensibilite_entrees writes its trace: standard error, or a
  /// text of its own where several automata split states at once.
  std::ostream* split_trace = &std::cerr;

  std::string* state_names;       ///< current-state names, latch order
  std::string* next_state_names;  ///< next-state names, latch order
  std::string* input_names;       ///< ascending
  std::string* output_names;      ///< ascending
  std::string* local_names;       ///< ascending
  int nb_state_vars;
  int nb_inputs;
  int nb_outputs;
  int nb_locals;
  Bddexpressionwood* wood;        ///< the forest, which owns the manager
  bool handed_over;               ///< an automaton owns the names and the forest
};

/// The symbolic automaton built over a declaration.
class b_automaton {
 public:
  /// Takes over the declaration's names and forest, copies the first
  /// nb_state_vars initial values, and tags the equations of next-state
  /// variables and outputs (UserType 1).
  b_automaton(b_autom_dec* dec, int* initial_values, bdd assertion, bdd invariant);
  /// Releases what it took over from the declaration.
  ~b_automaton();
  b_automaton(const b_automaton&) = delete;
  b_automaton& operator=(const b_automaton&) = delete;

  /// UserType 1 for the equations of next-state variables and outputs.
  void keep_outputs_registers_equations();
  /// The forest's manager.
  bddpp_manager* manager_associe();
  int nb_state_vars();
  int nb_inputs();
  int nb_outputs();
  int nb_locals();
  /// The i-th input name; "?" and a message when out of range.
  std::string nom_input(int i);
  /// The i-th output name; "?" and a message when out of range.
  std::string nom_output(int i);
  /// Computes the dates of the equations; returns the indices on loops.
  std::list<long> sort();
  /// Initial latch values in the state entries, 2 everywhere else.
  void etat_init(int* literals);
  /// One step on explicit values: the result vector gets every equation's
  /// value and the next state in the state entries. 1 on success; 0 when an
  /// equation stays undetermined (shown in a message box when report is not 0).
  int evaluation_etat_suivant(int* in, int report, int* out);
  /// Evaluates the equations on `state_in` (2 for the free entries) once,
  /// for evaluation_from_base. The forest must not change until the last
  /// evaluation_from_base on this base.
  void set_evaluation_base(const int* state_in);
  /// evaluation_etat_suivant(in, report, out), the same results, skipping
  /// the equations that the base determines when `in` agrees with the base
  /// wherever the base is not 2.
  int evaluation_from_base(int* in, int report, int* out);
  /// The input conditions of `state`, pairwise disjoint and covering every
  /// input, under each of which every equation is constant; trace on
  /// split_trace.
  std::list<bdd> old_sensibilite_entrees(bdd state);
  /// Lets old_sensibilite_entrees run `collector` between two conditions
  /// when it is due, a split holding millions of nodes: the split keeps
  /// what it still needs, `keep_outside` what its caller holds. A null
  /// collector turns this off.
  void collect_during_splits(bdd_collector* collector,
                             std::function<void(bdd_collector&)> keep_outside);

  /// Where old_sensibilite_entrees writes its trace: standard error, or a
  /// text of its own where several automata split states at once.
  std::ostream* split_trace = &std::cerr;

  std::string* state_names;
  std::string* next_state_names;
  std::string* input_names;
  std::string* output_names;
  std::string* local_names;
  int nb_state_vars_;
  int nb_inputs_;
  int nb_outputs_;
  int nb_locals_;
  int depth;                      ///< Nb_level after sort()
  Bddexpressionwood* wood;
  int* initial_values;            ///< one per latch, 0 or 1
  bdd assertion;                  ///< not read by the exploration
  bdd invariant;                  ///< not read by the exploration

 private:
  /// wood->earliest_sort(), sorted again only when an equation or a date
  /// has changed since the last call.
  const std::vector<long>& evaluation_order();
  /// One equation of the evaluation order: where its value goes (-1:
  /// nowhere), and the value when it is known beforehand (2: evaluate).
  struct evaluation_step {
    Bddexpression* equation;
    long target;
    int known;
  };
  /// The index of the equation's variable; -1 when it has none.
  long target_of(const Bddexpression& equation) const;
  /// Runs the steps on `out`, which holds the input vector; the result and
  /// the messages of evaluation_etat_suivant.
  int evaluate_steps(const std::vector<evaluation_step>& steps, int report, int* out);
  /// The equations under `state` from a copy of the forest, for the forests
  /// that state_equations cannot take; false when all are constant.
  bool simplify_forest_copy(const bdd& state, std::vector<examined_equation>& equations);
  /// Keeps the nodes of the copy's equations through a collection.
  void keep_forest_copy(bdd_collector& collector);
  /// The prime cover of a condition as the split trace writes it.
  const std::string& split_condition_text(const bdd& condition);

  bool owns_declaration_data;
  // (early date, index) of the dated equations by increasing index, as the
  // order below was computed from them.
  std::vector<std::pair<long, long>> dated_equations;
  std::vector<long> sorted_equations;
  bool sorted_once = false;
  std::vector<evaluation_step> general_steps;  // storage of evaluation_etat_suivant
  // set_evaluation_base: the entries it fixes, and its steps.
  std::vector<std::pair<long, int>> base_fixed;
  std::vector<evaluation_step> base_steps;
  // The equations of the state being split, and what simplifies them.
  state_equations simplified_state;
  std::vector<examined_equation> state_equation_list;
  // The forest that simplify_forest_copy simplifies, assigned again for
  // each state so that its tables keep their storage.
  std::unique_ptr<Bddexpressionwood> working_forest;
  // Texts of split_condition_text by node and link type, for the collection count
  // of the manager they were written at.
  static constexpr std::size_t largest_text_cache = std::size_t(1) << 16;
  std::map<std::pair<const bdd_node*, int>, std::string> condition_texts;
  std::uint64_t condition_texts_collections = 0;
  bdd_collector* split_collector = nullptr;
  std::function<void(bdd_collector&)> keep_outside_split;
};

#endif
