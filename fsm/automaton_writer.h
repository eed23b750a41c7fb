#ifndef NETFOLD_FSM_AUTOMATON_WRITER_H
#define NETFOLD_FSM_AUTOMATON_WRITER_H

// Writers that take the automaton state by state, as the exploration expands
// the states, so that no one holds every transition at once. A format whose
// header counts what follows (transitions, states, table lines) keeps its
// body in spools until the end and then writes the header and the spools.

#include "bdd/bddpp.h"
#include "fsm/FSM.h"
#include "fsm/state_registers.h"

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class bdd_collector;
struct decision_tree_shape;

/// A store for text written before what comes ahead of it in its file is
/// known.
class spool {
 public:
  virtual ~spool() = default;
  /// Where the text goes.
  virtual std::ostream& stream() = 0;
  /// Appends everything written so far to `os`.
  virtual void copy_to(std::ostream& os) = 0;
};

/// Makes a new empty spool each time it is called.
using spool_maker = std::function<std::unique_ptr<spool>()>;

/// A spool that keeps its text in memory, for automata built whole.
std::unique_ptr<spool> make_memory_spool();

/// What a writer knows from the start: everything but the transitions.
struct automaton_description {
  bddpp_manager* manager = nullptr;
  std::string name;
  std::vector<FSM_input> inputs;
  std::vector<std::string> outputs;
  int initial_state = 1;
  int final_state = 0;
  /// As FSM::irredundant_conditions.
  bool irredundant_conditions = false;
  /// As FSM::warn_empty_actions.
  bool warn_empty_actions = true;
  /// The input the run started from a reset of (-reset), "" for none, and
  /// whether it is active at 0; the picture says the reset's move once.
  std::string reset_input;
  bool reset_active_low = false;
};

/// The explored states a state of a minimal automaton stands for: the
/// first few by number, and how many there are.
struct merged_states {
  std::vector<int> first;
  std::size_t count = 0;
};

/// What a writer learns only at the end.
struct automaton_totals {
  /// 1 + the greatest state number of a transition; 0 without transitions.
  int states_number = 0;
  /// The manager's variable count.
  int variables_number = 0;
  /// The latch values of the states, when known; those of the explored
  /// states when the automaton is a minimal one.
  const state_registers* registers = nullptr;
  /// Set when the automaton is a minimal one: the explored states each of
  /// its states stands for, which the KISS2 table and the picture show in
  /// place of latch values.
  std::function<merged_states(int state)> merged;
};

/// The KISS2 rows of a state's transitions as made where the state was
/// expanded (kiss_row_renderer), their state numbers left out, and the
/// number of each transition's next state.
struct rendered_rows {
  int state = 0;
  /// Whether the rows below were rendered; they are none otherwise.
  bool rows_rendered = false;
  std::vector<int> next_states;
  std::vector<std::string_view> texts;
  /// The shape of the state's decision tree, as decision_tree_builder's
  /// append_shape_bytes makes it; empty when it was not made.
  std::string_view tree_shape;
};

/// One output format, fed in two streams that each keep their own order:
/// the transitions in the order of their numbers, every transition of a
/// state in one call, and the states' decision trees in the order of the
/// state numbers from 0.
class automaton_writer {
 public:
  virtual ~automaton_writer() = default;

  /// Whether add_state_tree is to be called.
  virtual bool needs_decision_trees() const { return false; }
  /// Whether the initial state's transitions are to come before all others
  /// rather than in the order of their numbers. The exploration expands the
  /// initial state first, so its order is both.
  virtual bool initial_state_first() const { return false; }
  /// The transitions that follow those given so far.
  virtual void add_transitions(const FSM_transition* transitions, std::size_t count) = 0;
  /// In place of add_transitions, the transitions of the next state as
  /// their rows were rendered; false when the format takes only
  /// transitions.
  virtual bool add_rendered_rows(const rendered_rows& rendered) {
    (void)rendered;
    return false;
  }
  /// The decision tree of the state after the last one given (0 first).
  virtual void add_state_tree(int state, BTree<FSM_dec_node>& tree) {
    (void)state;
    (void)tree;
  }
  /// Writes the whole file to `os`.
  virtual void finish(const automaton_totals& totals, std::ostream& os) = 0;
  /// Keeps the functions whose texts the writer remembers through the
  /// collection about to come of the manager's nodes, so that the texts
  /// serve the states after it.
  virtual void keep(bdd_collector& collector) { static_cast<void>(collector); }
};

/// The most texts a writer's memo keeps through a collection; a larger
/// memo starts afresh.
constexpr std::size_t most_texts_kept = std::size_t(1) << 16;

/// The readable listing (-doc), the OC automaton, the morvik automaton, the
/// KISS2 table and the Graphviz picture.
std::unique_ptr<automaton_writer> make_readable_writer(const automaton_description& description,
                                                       const spool_maker& make_spool);
std::unique_ptr<automaton_writer> make_oc_writer(const automaton_description& description,
                                                 const spool_maker& make_spool);
std::unique_ptr<automaton_writer> make_morvik_writer(const automaton_description& description,
                                                     const spool_maker& make_spool);
std::unique_ptr<automaton_writer> make_kiss_writer(const automaton_description& description,
                                                   const spool_maker& make_spool);
std::unique_ptr<automaton_writer> make_dot_writer(const automaton_description& description,
                                                  const spool_maker& make_spool);

/// Builds the decision trees of states given one after the other, reusing
/// the shape of a state whose conditions an earlier state had. The shapes
/// are forgotten when the manager collects its nodes, unless they were kept
/// through the collection.
class decision_tree_builder {
 public:
  explicit decision_tree_builder(bddpp_manager* manager);
  ~decision_tree_builder();
  decision_tree_builder(const decision_tree_builder&) = delete;
  decision_tree_builder& operator=(const decision_tree_builder&) = delete;

  /// The tree of `state` from its `count` transitions; the caller owns it
  /// and its nodes (delete_decision_tree).
  BTree<FSM_dec_node>* tree_of(int state, const FSM_transition* const* transitions, std::size_t count);
  /// Appends to `bytes` the shape of the tree of a state whose transitions
  /// have `conditions`, in their order: the tree without the states and
  /// outputs of its leaves, for a builder elsewhere to make it whole.
  void append_shape_bytes(const std::vector<bdd>& conditions, std::string& bytes);
  /// tree_of with the shape of the tree in `shape_bytes`, made by
  /// append_shape_bytes from the same conditions; null when they are no
  /// shape of a tree of `count` transitions.
  BTree<FSM_dec_node>* tree_of_shape_bytes(int state, const FSM_transition* const* transitions, std::size_t count,
                                           std::string_view shape_bytes);
  /// Keeps the conditions of the shapes known through the collection about
  /// to come, so that the shapes serve the states after it.
  void keep(bdd_collector& collector);

 private:
  struct shapes;
  const decision_tree_shape& shape_of_conditions();
  void forget_shapes();
  void take_transitions(const FSM_transition* const* transitions, std::size_t count);
  bddpp_manager* manager;
  std::unique_ptr<shapes> known;
};

/// Deletes a tree made by decision_tree_builder and its nodes.
void delete_decision_tree(BTree<FSM_dec_node>* tree);

/// The description of an automaton built whole.
automaton_description description_of(const FSM& fsm);

/// Feeds the whole automaton to `writer` and writes its file to `os`.
void write_whole_automaton(const FSM& fsm, automaton_writer& writer, std::ostream& os);

#endif
