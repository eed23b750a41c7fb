#ifndef NETFOLD_FSM_FSM_H
#define NETFOLD_FSM_FSM_H

// The explicit automaton: numbered states, inputs, outputs (actions) and one
// transition per explored input condition, with one decision tree per state.

#include "bdd/bddpp.h"
#include "fsm/bin_tree.h"
#include "fsm/state_registers.h"

#include <iosfwd>
#include <list>
#include <string>
#include <vector>

/// The type of an input, with the name the readable writer prints for it.
enum FSM_type_input : int {
  FSM_undefined = 0,  ///< "undefined": type not set
  FSM_pure = 1,       ///< "pure": presence only, what the exploration builds
  FSM_bool = 2,       ///< "bool": a Boolean sensor
  FSM_integer = 3     ///< "integer": an integer-valued input
};

/// One input of the automaton.
class FSM_input {
 public:
  FSM_type_input type = FSM_undefined;
  std::string name;

  FSM_input() = default;
  FSM_input(FSM_type_input type, const std::string& name);

  /// A copy of the input's name.
  std::string my_name() const;
  FSM_type_input my_type() const;
};

/// One transition: states left and reached, input condition and emitted
/// outputs. A transition without manager keeps both BDDs empty.
class FSM_transition {
 public:
  bddpp_manager* manager = nullptr;
  int pre_state = 0;
  int post_state = 0;
  bdd expression_trans;  ///< the input condition
  bdd actions;           ///< product of the emitted outputs, or false

  FSM_transition() = default;
  FSM_transition(bddpp_manager* manager, int pre_state, int post_state, bdd condition,
                 bdd actions);
  FSM_transition(const FSM_transition& other);
  FSM_transition& operator=(const FSM_transition& other);

  /// The positions i in 0 .. count-1, increasing, for which the actions
  /// depend on the variable named names[i].
  std::list<int> get_ident_actions_list(int count, std::string* names) const;
  /// The positions i, increasing, for which the actions depend on the
  /// variable at index variables[i] (-1 for none).
  std::vector<int> emitted_positions(const std::vector<long>& variables) const;
};

/// The item of a decision-tree node: an inner node tests variable_index, a
/// leaf (variable_index -1) names the state reached and the outputs emitted.
class FSM_dec_node {
 public:
  bddpp_manager* manager = nullptr;
  int variable_index = -1;
  int post_state = 0;
  bdd actions;

  FSM_dec_node() = default;
  FSM_dec_node(bddpp_manager* manager, int variable_index, int post_state, const bdd& actions);
  FSM_dec_node(const FSM_dec_node& other);
  FSM_dec_node& operator=(const FSM_dec_node& other);
};

/// The explicit automaton. It owns its arrays and decision trees, not the
/// manager, and does not change after construction.
class FSM {
 public:
  bddpp_manager* manager;
  std::string name;
  int inputs_number;
  FSM_input* inputs;
  int variables_number;  ///< the manager's variable count at construction
  int transitions_number;
  FSM_transition* transitions;  ///< a transition's number is its index
  bdd* conditions;              ///< conditions[t] is transitions[t]'s condition
  /// One per state number, 0 included; null until built_decision_trees
  /// when the constructor was asked to leave them for later.
  mutable BTree<FSM_dec_node>** decision_trees;
  int states_number;  ///< 1 + the greatest state number used; 0 without transitions
  int initial_state;
  int final_state;
  int actions_number;
  std::string* actions;  ///< the output names
  /// Conditions written from their irredundant cover (Bdd_irredundant_cover)
  /// in every format, the KISS2 table included, whose rows of one
  /// transition may then overlap; otherwise the text writers print the
  /// expanded irredundant cover of Bdd_sop and the table its disjoint paths.
  bool irredundant_conditions = false;
  /// The OC writer warns on standard error about each tree node without
  /// actions of its own; a run whose standard error carries messages only
  /// turns this off.
  bool warn_empty_actions = true;

  /// The decision trees are built at once, or when a writer first needs
  /// them if `trees_now` is false: a run that writes neither the listing
  /// nor the OC automaton then never builds them.
  FSM(bddpp_manager* manager, std::string name, int initial_state, int final_state,
      const std::list<FSM_input>& inputs, const std::list<std::string>& outputs,
      const std::list<FSM_transition>& transitions, bool trees_now = true);
  /// As above, emptying `transitions` as they are copied, so that the list
  /// and the array never both hold all of them.
  FSM(bddpp_manager* manager, std::string name, int initial_state, int final_state,
      const std::list<FSM_input>& inputs, const std::list<std::string>& outputs,
      std::list<FSM_transition>&& transitions, bool trees_now = true);
  FSM(const FSM&) = delete;
  FSM& operator=(const FSM&) = delete;
  ~FSM();

  /// The decision trees, built on the first call when the constructor left
  /// them for later.
  BTree<FSM_dec_node>** built_decision_trees() const;

  /// Gives the automaton the latch values of its states, which the KISS2
  /// table and the picture show; an automaton without them shows none.
  void set_state_registers(state_registers registers);
  /// The latch names, in the order of state_values; empty without them.
  const std::vector<std::string>& register_names() const;
  /// The latch values of `state`, one per register name; empty when unknown.
  std::vector<bool> state_values(int state) const;
  /// The latch values of every state.
  const state_registers& state_register_table() const { return registers; }

  /// The name of input i; "?" and a message on standard error when i is
  /// out of range.
  std::string get_input(int i) const;

  /// Writes the automaton in the OC automaton format.
  void OC5_put(std::ostream& os) const;

  /// Writes the automaton in the morvik format; returns os.
  std::ostream& ZRT_put(std::ostream& os) const;

  /// Writes the automaton as a KISS2 state table: comment lines naming the
  /// input and output columns and giving each state's latch values, then
  /// one line per product of each condition, states numbered from 0 as in
  /// the morvik format, the reset state's lines first; returns os.
  std::ostream& KISS2_put(std::ostream& os) const;

  /// Writes the automaton as a Graphviz digraph: one node per state,
  /// labelled with its number and its latch values when the automaton has
  /// them, the initial one with a double outline; one edge per next state
  /// and outputs of a state, labelled "condition / outputs", the condition
  /// the union of its transitions' in the notation of the readable listing,
  /// names outside the plain characters between single quotes and long
  /// names shortened with a legend under the title; returns os.
  std::ostream& DOT_put(std::ostream& os) const;

 private:
  /// What both constructors do once the transitions are in their array.
  void index_transitions(bool trees_now);
  void build_decision_trees() const;

  state_registers registers;
};

/// Builds the decision tree of `state` from its `count` transitions
/// (parallel arrays conditions, post_states, actions), testing the variables
/// of `order` in turn. The caller owns the tree and its nodes.
BTree<FSM_dec_node>* decision_tree_construction(int state, const std::list<long>& order,
                                                bddpp_manager* manager, int count,
                                                int variables_number, bdd* conditions,
                                                int* post_states, bdd* actions);

/// Writes the tree at its cursor in OC action-tree syntax; code maps a BDD
/// variable index to its OC action number. The cursor comes back.
void decision_tree_put_OC5(std::ostream& os, BTree<FSM_dec_node>& tree, long* code);

/// Writes the tree at its cursor as nested if/then/else text indented by
/// 2 * depth blanks, without a final end of line. The cursor comes back.
void decision_tree_put_debug(std::ostream& os, bddpp_manager& manager,
                             BTree<FSM_dec_node>& tree, int depth);

/// The products written for `condition`: its irredundant cover when
/// `irredundant` is set, else the cover of Bdd_sop of the given type.
void condition_cover(bddpp_manager& manager, const bdd& condition, bool irredundant, int type,
                     std::list<bdd>& cover);

/// The text of `condition` from condition_cover(..., type 1) with the given
/// separators, "0" for an empty cover: Print_sop_to_String's text when
/// `irredundant` is not set.
std::string condition_text(bddpp_manager& manager, const bdd& condition, bool irredundant,
                           const char* or_sep, const char* and_sep, const char* not_before);

/// The readable listing of the automaton.
std::ostream& operator<<(std::ostream& os, const FSM& fsm);

/// One transition as "(pre,post,condition,actions)".
std::ostream& operator<<(std::ostream& os, const FSM_transition& transition);

#endif
