#include "driver/exploration.h"

#include "driver/combinational_loop.h"
#include "driver/driver_exit.h"
#include "driver/progress_line.h"

#include "automaton/b_automaton.h"
#include "automaton/compact_classes.h"
#include "automaton/packed_state_set.h"
#include "bdd/collector.h"
#include "expr/Bddexpression.h"
#include "fsm/FSM.h"
#include "util/formspp.h"
#include "util/list_helpers.h"

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <iostream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace {

std::list<FSM_input> input_list_of(b_automaton& automaton) {
  std::list<FSM_input> inputs;
  for (int i = 0; i < automaton.nb_inputs(); ++i)
    inputs.push_back(FSM_input(static_cast<FSM_type_input>(1), automaton.nom_input(i)));
  return inputs;
}

std::list<std::string> output_name_list_of(b_automaton& automaton) {
  std::list<std::string> outputs;
  for (int i = 0; i < automaton.nb_outputs(); ++i) outputs.push_back(automaton.nom_output(i));
  return outputs;
}

// The latches as the netlist names them. The reader gives a latch whose
// output is also an output of the netlist a variable of its own, the
// latch's name followed by "#state"; "#" starts a comment in a netlist, so
// no name holds it and what comes before it is the latch's name.
std::vector<std::string> latch_names_of(b_automaton& automaton) {
  std::vector<std::string> names;
  for (int i = 0; i < automaton.nb_state_vars(); ++i)
    names.push_back(automaton.state_names[i].substr(0, automaton.state_names[i].find('#')));
  return names;
}

// The literals of a state under a condition. When both are the constant true
// (a circuit without latches whose equations are all constant) every entry
// is free, which is what the cube "true" means.
void literals_of(bddpp_manager& manager, const bdd& state_and_condition, std::vector<int>& vector) {
  if (state_and_condition == manager.Bdd_one()) {
    std::fill(vector.begin(), vector.end(), 2);
    return;
  }
  manager.Bdd_to_literals(state_and_condition, vector.data());
}

// literals_of(condition . state) without building the conjunction, when the
// condition is a cube on other variables than the state's: the conjunction is
// then the cube of both lists of literals. False, writing nothing, otherwise.
bool literals_side_by_side(bddpp_manager& manager, const bdd& condition,
                           const std::vector<int>& state_literals, std::vector<int>& vector) {
  if (condition == manager.Bdd_zero() || !manager.Bdd_is_cube(condition)) return false;
  const std::vector<std::pair<long, int>> literals = cube_literal_list(condition);
  for (const auto& literal : literals)
    if (state_literals[literal.first] != 2) return false;
  std::copy(state_literals.begin(), state_literals.begin() + vector.size(), vector.begin());
  for (const auto& literal : literals) vector[literal.first] = literal.second;
  return true;
}

}  // namespace

bdd internal_b_automaton_filtre_sorties(bddpp_manager* manager, int* values,
                                        std::list<std::string>& output_names) {
  bdd outputs = manager->Bdd_one();
  for (long i = 0; i < manager->nb_vars; ++i) {
    if (values[i] != 1) continue;
    if (!item_in(output_names, manager->Name_var_by_index(i))) continue;
    outputs = manager->Bdd_and(outputs, manager->Bdd_var_by_index(i));
  }
  if (outputs == manager->Bdd_one()) return manager->Bdd_zero();
  return outputs;
}

namespace {

// internal_b_automaton_filtre_sorties with the output variables found once:
// comparing every variable's name with the output names on every transition
// costs more than the rest of the transition.
class output_filter {
 public:
  output_filter(bddpp_manager& manager, std::list<std::string>& output_names) : manager(manager) {
    for (long i = 0; i < manager.nb_vars; ++i)
      if (item_in(output_names, manager.Name_var_by_index(i))) output_indices.push_back(i);
  }

  bdd outputs_set_in(const int* values) {
    bdd outputs = manager.Bdd_one();
    for (long i : output_indices)
      if (values[i] == 1) outputs = manager.Bdd_and(outputs, manager.Bdd_var_by_index(i));
    if (outputs == manager.Bdd_one()) return manager.Bdd_zero();
    return outputs;
  }

 private:
  bddpp_manager& manager;
  std::vector<long> output_indices;
};

}  // namespace

namespace {

// What the exploration holds from one state to the next: the states found,
// What the exploration holds from one state to the next: the states found,
// how far their expansion has gone and the transitions of the state being
// expanded.
class reachable_exploration {
 public:
  explicit reachable_exploration(b_automaton& automaton)
      : automaton(automaton),
        manager(*automaton.manager_associe()),
        state_vars(automaton.nb_state_vars()),
        vector_length(automaton.nb_inputs() + 2 * state_vars + automaton.nb_outputs() +
                      automaton.nb_locals()),
        current(vector_length, 2),
        result(vector_length, 2),
        state_cube_literals(std::max<std::size_t>(vector_length, manager.nb_vars), 2),
        state_literals(state_cube_literals.size(), 2),
        inputs(input_list_of(automaton)),
        output_names(output_name_list_of(automaton)),
        filter(manager, output_names),
        states(state_vars),
        collector(&manager),
        packed_next(std::max<std::size_t>(states.words_per_state(), 1)),
        registers(latch_names_of(automaton)) {
    automaton.etat_init(current.data());
    states.pack(current.data(), packed_next.data());
    states.add(packed_next.data());
    registers.add_state(current.data());
  }

  /// Runs `transitions_of(pre)` on every state number in discovery order,
  /// breadth first, until no new state is found.
  template <typename TransitionSource>
  void explore(TransitionSource transitions_of) {
    while (expanded < states.size()) {
      if (collector.due()) collect_garbage();
      write_progress(states.size(), states_to_expand());
      const int pre = static_cast<int>(++expanded);
      transitions_of(pre);
      hand_over(pre, state_transitions);
      state_transitions.clear();
      expanding = bdd();
    }
    end_progress();
    std::cout << "EXPLORATION TERMINATED ...                 " << std::endl;
  }

  /// Records the transition from state `pre` under `condition` to the
  /// state in the state entries of `values`, emitting the outputs set there;
  /// a state met for the first time is numbered and queued.
  void add_transition(int pre, const bdd& condition, const std::vector<int>& values) {
    states.pack(values.data(), packed_next.data());
    std::size_t post = states.number_of(packed_next.data());
    if (post == 0) {
      post = states.add(packed_next.data());
      registers.add_state(values.data());
    }
    bdd outputs = filter.outputs_set_in(values.data());
    state_transitions.push_back(FSM_transition(&manager, pre, static_cast<int>(post), condition, outputs));
  }

  /// What the writers know before the first state: the automaton named
  /// `name` without its transitions.
  automaton_description description(const std::string& name) const {
    automaton_description description;
    description.manager = &manager;
    description.name = name;
    description.inputs.assign(inputs.begin(), inputs.end());
    description.outputs.assign(output_names.begin(), output_names.end());
    return description;
  }

  /// The latch values of the states found, which it takes over.
  state_registers explored_registers() { return std::move(registers); }

  /// Keeps the state being expanded, its transitions and those handed over
  /// to be kept through a collection.
  void keep_explored(bdd_collector& kept) {
    kept.keep(expanding);
    auto keep_transition = [&](const FSM_transition& transition) {
      kept.keep(transition.expression_trans);
      kept.keep(transition.actions);
    };
    for (const FSM_transition& transition : state_transitions) keep_transition(transition);
    for (const FSM_transition& transition : handed_over) keep_transition(transition);
  }

  void collect_garbage() {
    keep_explored(collector);
    if (keep_also) keep_also(collector);
    collector.collect();
  }

  b_automaton& automaton;
  bddpp_manager& manager;
  const int state_vars;
  const std::size_t vector_length;
  std::vector<int> current;
  std::vector<int> result;
  // The latch entries of the state being expanded, free everywhere else:
  // the state's cube, with no detour through the cube of every variable.
  std::vector<int> state_cube_literals;
  std::vector<int> state_literals;
  std::list<FSM_input> inputs;
  std::list<std::string> output_names;
  output_filter filter;
  // The transitions of the state being expanded, handed over once it is.
  std::vector<FSM_transition> state_transitions;
  state_transitions_sink hand_over;
  // Transitions handed over that the one who took them keeps in here, so
  // that they stay valid through the collections: the whole automaton.
  std::list<FSM_transition> handed_over;
  // The states found, numbered breadth first: those up to `expanded` have
  // their transitions, the others wait in number order.
  packed_state_set states;
  std::size_t expanded = 0;
  // The cube of the state being expanded, the only state held as a BDD.
  bdd expanding;
  // Each state leaves behind the nodes of its forest copy and of its split;
  // only the state being expanded, the transitions and what existed before
  // are kept.
  bdd_collector collector;
  /// What else a collection must keep.
  std::function<void(bdd_collector&)> keep_also;

  /// The states found and not expanded yet.
  std::size_t states_to_expand() const { return states.size() - expanded; }

  /// The literals of state `number`: its latch values, free everywhere else.
  const std::vector<int>& literals_of_state(int number) {
    states.unpack(static_cast<std::size_t>(number), state_cube_literals.data());
    return state_cube_literals;
  }

  /// The cube of state `number`, kept through collections until the next
  /// state is expanded.
  const bdd& start_expanding(int number) {
    literals_of_state(number);
    expanding = manager.Literals_to_bdd(state_cube_literals.data());
    return expanding;
  }

 private:
  // The state entries of a result, packed.
  std::vector<std::uint64_t> packed_next;
  // The latch values of each state, in the order of the state numbers.
  state_registers registers;
};

// The transitions of `state` (number `pre`), one per condition of its input
// split, each condition's values found by one evaluation; a failed
// evaluation ends the process.
void add_split_transitions(reachable_exploration& exploration, const bdd& state, int pre,
                           const std::list<bdd>& conditions) {
  b_automaton& automaton = exploration.automaton;
  bddpp_manager& manager = exploration.manager;
  bdd_collector& collector = exploration.collector;
  std::vector<int>& current = exploration.current;
  std::vector<int>& state_literals = exploration.state_literals;
  literals_of(manager, state, state_literals);
  automaton.set_evaluation_base(state_literals.data());
  for (const bdd& condition : conditions) {
    if (collector.due()) {
      for (const bdd& kept : conditions) collector.keep(kept);
      exploration.collect_garbage();
    }
    if (!literals_side_by_side(manager, condition, state_literals, current))
      literals_of(manager, manager.Bdd_and(condition, state), current);
    if (automaton.evaluation_from_base(current.data(), 1, exploration.result.data()) == 0) {
      report_combinational_loop(automaton);
      driver_exit(1);
    }
    exploration.add_transition(pre, condition, exploration.result);
  }
}

// The transitions of each state from the split of its inputs, one per
// condition under which every equation is constant.
void explore_by_input_split(reachable_exploration& exploration) {
  b_automaton& automaton = exploration.automaton;
  bdd_collector& collector = exploration.collector;
  // A single state can split its inputs into hundreds of thousands of
  // conditions: the split collects too, keeping the states and transitions,
  // and so does the loop over its conditions, keeping the conditions.
  automaton.collect_during_splits(&collector, [&](bdd_collector& kept) { exploration.keep_explored(kept); });
  struct stop_split_collection {
    b_automaton& automaton;
    ~stop_split_collection() { automaton.collect_during_splits(nullptr, nullptr); }
  } stop{automaton};

  exploration.explore([&](int pre) {
    const bdd& state = exploration.start_expanding(pre);
    add_split_transitions(exploration, state, pre, automaton.old_sensibilite_entrees(state));
  });
}

// Swallows what is written to standard error while it lives.
class silenced_error_stream {
 public:
  silenced_error_stream() : kept(std::cerr.rdbuf(&discard)) {}
  ~silenced_error_stream() { std::cerr.rdbuf(kept); }

 private:
  struct discarding_buffer : std::streambuf {
    int overflow(int c) override { return traits_type::not_eof(c); }
  } discard;
  std::streambuf* kept;
};

// Ends the process as the input split would: the initial state's first
// failing evaluation shows why the next state is unknown, in the same
// words. The split's trace is not shown. Should every evaluation of the
// initial state succeed (the loop is met only from other states), the run
// still stops, with a message of its own.
[[noreturn]] void refuse_compact_exploration(reachable_exploration& exploration) {
  write_progress(exploration.states.size(), exploration.states_to_expand());
  const bdd initial = exploration.start_expanding(1);
  std::list<bdd> conditions;
  {
    silenced_error_stream silenced;
    conditions = exploration.automaton.old_sensibilite_entrees(initial);
  }
  add_split_transitions(exploration, initial, 1, conditions);
  fl_show_Smessages("the compact automaton needs the next state and outputs of every state "
                    "without combinational loops");
  report_combinational_loop(exploration.automaton);
  driver_exit(1);
}

// The transitions of each state from its compact classes, one per distinct
// next state and outputs.
void explore_by_compact_classes(reachable_exploration& exploration) {
  b_automaton& automaton = exploration.automaton;
  compact_classes classes(automaton);
  if (!classes.ready()) refuse_compact_exploration(exploration);
  exploration.keep_also = [&](bdd_collector& kept) { classes.keep(kept); };
  std::vector<long> output_indices;
  for (int k = 0; k < automaton.nb_outputs(); ++k)
    output_indices.push_back(exploration.manager.Index_var_by_name(automaton.nom_output(k)));

  std::vector<input_class> state_classes;
  std::vector<int>& values = exploration.result;
  // The classes need the state's latch values only, not its cube.
  exploration.explore([&](int pre) {
    classes.classes_of_state(exploration.literals_of_state(pre).data(), state_classes);
    for (const input_class& input_class : state_classes) {
      std::copy(input_class.next_state.begin(), input_class.next_state.end(), values.begin());
      for (std::size_t k = 0; k < output_indices.size(); ++k)
        values[output_indices[k]] = input_class.outputs[k];
      exploration.add_transition(pre, input_class.condition, values);
    }
  });
}

void explore_in_mode(reachable_exploration& exploration, exploration_mode mode) {
  if (mode == exploration_mode::compact)
    explore_by_compact_classes(exploration);
  else
    explore_by_input_split(exploration);
}

}  // namespace

std::optional<state_registers> explore_reachable_states(b_automaton& automaton, const std::string& name,
                                                        exploration_mode mode, const exploration_start& start,
                                                        const state_transitions_sink& hand_over) {
  reachable_exploration exploration(automaton);
  if (!start(exploration.description(name))) return std::nullopt;
  exploration.hand_over = hand_over;
  explore_in_mode(exploration, mode);
  return exploration.explored_registers();
}

FSM* explore_reachable_states(b_automaton& automaton, const std::string& name, exploration_mode mode) {
  reachable_exploration exploration(automaton);
  std::list<FSM_transition>& transitions = exploration.handed_over;
  exploration.hand_over = [&](int, std::vector<FSM_transition>& state_transitions) {
    transitions.insert(transitions.end(), state_transitions.begin(), state_transitions.end());
  };
  explore_in_mode(exploration, mode);
  const automaton_description description = exploration.description(name);
  std::list<FSM_input> inputs(description.inputs.begin(), description.inputs.end());
  std::list<std::string> outputs(description.outputs.begin(), description.outputs.end());
  // The compact automaton's trees wait for a writer that needs them: those
  // of millions of transitions take long to build.
  FSM* explicit_automaton = new FSM(description.manager, name, 1, 0, inputs, outputs, std::move(transitions),
                                    mode == exploration_mode::input_split);
  explicit_automaton->set_state_registers(exploration.explored_registers());
  return explicit_automaton;
}
