#include "driver/exploration.h"

#include "driver/batch_scheduling.h"
#include "driver/combinational_loop.h"
#include "driver/driver_exit.h"
#include "driver/progress_line.h"

#include "automaton/b_automaton.h"
#include "automaton/batch_expander.h"
#include "automaton/packed_state_set.h"
#include "automaton/state_batch.h"
#include "automaton/state_expansion.h"
#include "bdd/collector.h"
#include "blif/signal_layout.h"
#include "expr/Bddexpression.h"
#include "fsm/FSM.h"
#include "util/discarding_stream.h"
#include "util/formspp.h"
#include "util/list_helpers.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <ostream>
#include <cstdint>
#include <functional>
#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>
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
// output is also an output of the netlist a variable of its own, named
// after the latch.
std::vector<std::string> latch_names_of(b_automaton& automaton) {
  std::vector<std::string> names;
  for (int i = 0; i < automaton.nb_state_vars(); ++i) names.push_back(blif_name_as_written(automaton.state_names[i]));
  return names;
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
    // The product grows from its last variable up, so that each conjunction
    // only puts a node above the product so far.
    std::reverse(output_indices.begin(), output_indices.end());
    last_values.assign(output_indices.size(), 0);
  }

  // Transitions in a row emit outputs that differ in a few variables at
  // most (those of a state whose outputs show its registers: the same under
  // every input, and its successor's in the lowest bits of a counter): the
  // product is grown again from the first variable whose value changed,
  // over the partial products of the last one, unless a collection may
  // have freed them.
  bdd outputs_set_in(const int* values) {
    std::size_t unchanged = partial_products.size();
    if (bdd_collections_of(&manager) != last_collections || unchanged == 0) unchanged = 0;
    for (std::size_t k = 0; k < output_indices.size(); ++k) {
      const int value = values[output_indices[k]] == 1 ? 1 : 0;
      if (last_values[k] != value && k < unchanged) unchanged = k;
      last_values[k] = value;
    }
    if (unchanged < output_indices.size() || partial_products.empty()) grow_product_from(unchanged);
    return last_product;
  }

 private:
  // The partial products from step `first` on, and the product.
  void grow_product_from(std::size_t first) {
    partial_products.resize(output_indices.size());
    const bdd one = manager.Bdd_one();
    for (std::size_t k = first; k < output_indices.size(); ++k) {
      const bdd& below = k == 0 ? one : partial_products[k - 1];
      partial_products[k] = last_values[k] == 1 ? with_variable_on_top(output_indices[k], below) : below;
    }
    last_product = partial_products.empty() || partial_products.back() == one ? manager.Bdd_zero()
                                                                              : partial_products.back();
    last_collections = bdd_collections_of(&manager);
  }

  // The product of the variable at `index`, above every variable of
  // `product`, and `product`: the one node on top of it, which the
  // conjunction would make too, without its cache.
  bdd with_variable_on_top(long index, const bdd& product) {
    int link = 1;
    bdd_node* const zero = manager.Bdd_zero().node();
    bdd_node* const top = manager.Find_or_create_bdd_node(index, product.link_type(), -1, product.node(), zero, link);
    return bdd(&manager, link, top);
  }

  bddpp_manager& manager;
  std::vector<long> output_indices;
  // The values of the last transition's outputs, in the order of
  // output_indices, and the product over the first k + 1 of them.
  std::vector<int> last_values;
  std::vector<bdd> partial_products;
  bdd last_product;
  std::uint64_t last_collections = 0;
};

}  // namespace

namespace {

// What the exploration holds from one state to the next: the states found,
// how far their expansion has gone and the transitions of the state being
// expanded.
class reachable_exploration : public state_numbering {
 public:
  reachable_exploration(b_automaton& automaton, exploration_mode mode)
      : automaton(automaton),
        manager(*automaton.manager_associe()),
        state_vars(automaton.nb_state_vars()),
        mode(mode),
        values(std::max<std::size_t>(automaton.nb_inputs() + 2 * state_vars + automaton.nb_outputs() +
                                         automaton.nb_locals(),
                                     manager.nb_vars),
               2),
        state_literals(values.size(), 2),
        inputs(input_list_of(automaton)),
        output_names(output_name_list_of(automaton)),
        filter(manager, output_names),
        states(state_vars),
        collector(&manager),
        packed_next(std::max<std::size_t>(states.packing().words(), 1)) {
    std::vector<int> initial(values.size(), 2);
    automaton.etat_init(initial.data());
    states.packing().pack(initial.data(), packed_next.data());
    states.add(packed_next.data());
  }

  /// Expands every state in number order, breadth first, until no new state
  /// is found: on this thread, and on the workers of `plan` when they start.
  void explore(const worker_plan& plan) {
    state_expansion expansion(automaton, mode, collector, [this](bdd_collector& kept) { keep_explored(kept); });
    if (!expansion.ready()) refuse_compact_exploration();
    const auto started = std::chrono::steady_clock::now();
    // Workers are asked for once: when none can be had, or once they have
    // stopped, this thread goes on alone.
    bool workers_asked = plan.start == nullptr;
    while (expanded < states.size()) {
      if (!workers_asked && workers_would_pay(plan.at_once, started)) {
        workers_asked = true;
        std::unique_ptr<batch_transport> workers = plan.start();
        if (workers != nullptr) {
          explore_on_workers(expansion, *workers, !plan.at_once);
          continue;
        }
      }
      expand_next_state(expansion);
    }
    end_progress();
    std::cout << "EXPLORATION TERMINATED ...                 " << std::endl;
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

  /// The latch values of the states found: the vectors of the state set,
  /// which it gives away, the exploration being over.
  state_registers explored_registers() { return state_registers(latch_names_of(automaton), states.take_vectors()); }

  /// Receives the transitions of each state once it is expanded, and keeps
  /// what it holds through a collection.
  state_transitions_sink hand_over;
  std::function<void(bdd_collector&)> keep_handed_over;
  // Transitions handed over that the one who took them keeps in here, so
  // that they stay valid through the collections: the whole automaton.
  std::list<FSM_transition> handed_over;

 private:
  /// Records the transition from state `pre` under `condition` to the
  /// state in the latch entries of `values`, emitting the outputs set there;
  /// a state met for the first time is numbered and queued.
  void add_transition(int pre, const bdd& condition, const std::vector<int>& values) {
    const int post = number_of_next_state(values);
    bdd outputs = filter.outputs_set_in(values.data());
    state_transitions.push_back(FSM_transition(&manager, pre, post, condition, outputs));
  }

  /// The number of the state in the latch entries of `values`; a state met
  /// for the first time is numbered and queued.
  int number_of_next_state(const std::vector<int>& values) {
    states.packing().pack(values.data(), packed_next.data());
    return number_of_packed_state(packed_next.data());
  }

  /// The same for the state packed in `packed`.
  int number_of_packed_state(const std::uint64_t* packed) {
    std::size_t post = states.number_of(packed);
    if (post == 0) post = states.add(packed);
    return static_cast<int>(post);
  }

  /// Keeps the transitions of the state being expanded and those handed
  /// over to be kept through a collection.
  void keep_explored(bdd_collector& kept) {
    auto keep_transition = [&](const FSM_transition& transition) {
      kept.keep(transition.expression_trans);
      kept.keep(transition.actions);
    };
    for (const FSM_transition& transition : state_transitions) keep_transition(transition);
    for (const FSM_transition& transition : handed_over) keep_transition(transition);
    if (results != nullptr) results->keep(kept);
    if (keep_handed_over) keep_handed_over(kept);
  }

  /// The states found and not expanded yet.
  std::size_t states_to_expand() const { return states.size() - expanded; }

  /// The literals of state `number`: its latch values, free everywhere else.
  const int* literals_of_state(std::size_t number) {
    states.unpack(number, state_literals.data());
    return state_literals.data();
  }

  /// What comes before each state's transitions: a collection when due, and
  /// the progress line. Returns the state's number.
  int start_state(state_expansion& expansion) {
    if (collector.due()) expansion.collect();
    write_progress(states.size(), states_to_expand());
    return static_cast<int>(++expanded);
  }

  /// What comes after: the transitions go to the writers, with their rows
  /// when a worker rendered them.
  void finish_state(int pre, const rendered_rows* rendered = nullptr) {
    hand_over(pre, state_transitions, rendered);
    state_transitions.clear();
  }

  /// Expands the next state on this thread; a failed evaluation ends the
  /// process, its message shown.
  void expand_next_state(state_expansion& expansion) {
    const int pre = start_state(expansion);
    if (!expansion.expand(literals_of_state(static_cast<std::size_t>(pre)),
                          [&](const bdd& condition, const std::vector<int>& after) {
                            add_transition(pre, condition, after);
                          })) {
      report_combinational_loop(automaton);
      driver_exit(1);
    }
    finish_state(pre);
  }

  bool workers_would_pay(bool at_once, std::chrono::steady_clock::time_point started) const {
    if (at_once) return states_to_expand() >= 2;
    return default_workers_would_pay(states_to_expand(), expanded, std::chrono::steady_clock::now() - started) &&
           !memory_runs_short();
  }

  void explore_on_workers(state_expansion& expansion, batch_transport& workers, bool adapting);
  std::size_t states_found() const override { return states.size(); }
  std::size_t states_expanded() const override { return expanded; }
  std::string batch_of_states(const std::vector<std::size_t>& numbers) const override;
  bool states_have_kinds() const override { return mode == exploration_mode::compact; }
  std::size_t kind_of_state(std::size_t number) override;
  bool take_expanded_state(batch_result_reader& reader) override;

  /// Ends the process as the input split would on the initial state when
  /// the compact classes cannot be built.
  [[noreturn]] void refuse_compact_exploration();

  b_automaton& automaton;
  bddpp_manager& manager;
  const int state_vars;
  const exploration_mode mode;
  // The values after a step as a worker's result gives them, and the
  // literals of the state being expanded, free outside the latches.
  std::vector<int> values;
  std::vector<int> state_literals;
  std::list<FSM_input> inputs;
  std::list<std::string> output_names;
  output_filter filter;
  // The transitions of the state being expanded, handed over once it is.
  std::vector<FSM_transition> state_transitions;
  // The states found, numbered breadth first: those up to `expanded` have
  // their transitions, the others wait in number order.
  packed_state_set states;
  std::size_t expanded = 0;
  // Each state leaves behind the nodes of its split; only the transitions
  // and what existed before are kept.
  bdd_collector collector;
  // The state entries of a result, packed.
  std::vector<std::uint64_t> packed_next;
  const batch_result_reader::state_numberer number_of_packed = [this](const std::uint64_t* packed) {
    return number_of_packed_state(packed);
  };
  // What reads the workers' results, once there are workers, and the
  // expansion of this thread while they run.
  std::unique_ptr<batch_result_reader> results;
  state_expansion* expanding_with = nullptr;
  // The rows of the state taken from a worker, when it rendered them.
  rendered_rows rows;
};

// The initial state's first failing evaluation shows why the next state is
// unknown, in the words of the input split, whose trace is not shown.
// Should every evaluation of the initial state succeed (the loop is met only
// from other states), the run still stops, with a message of its own.
void reachable_exploration::refuse_compact_exploration() {
  write_progress(states.size(), states_to_expand());
  discarding_buffer discard;
  std::ostream silenced(&discard);
  std::ostream* trace = automaton.split_trace;
  automaton.split_trace = &silenced;
  bdd_collector split_collector(&manager);
  state_expansion split(automaton, exploration_mode::input_split, split_collector, nullptr);
  const bool expanded_initial = split.expand(literals_of_state(1), [](const bdd&, const std::vector<int>&) {});
  automaton.split_trace = trace;
  if (expanded_initial)
    fl_show_Smessages("the compact automaton needs the next state and outputs of every state "
                      "without combinational loops");
  report_combinational_loop(automaton);
  driver_exit(1);
}

// Once the workers stop, this thread goes on alone. A state whose
// evaluation failed on a worker is expanded again here, which shows why.
void reachable_exploration::explore_on_workers(state_expansion& expansion, batch_transport& workers,
                                               bool adapting) {
  results = std::make_unique<batch_result_reader>(&manager, static_cast<std::size_t>(state_vars),
                                                  output_indices_of(automaton));
  expanding_with = &expansion;
  const batches_end end = expand_on_workers(*this, *results, workers, adapting);
  expanding_with = nullptr;
  if (end == batches_end::evaluation_failed) expand_next_state(expansion);
}

std::string reachable_exploration::batch_of_states(const std::vector<std::size_t>& numbers) const {
  // A batch has a word per state at least, cleared without latches.
  const std::size_t words = states.packing().words();
  state_batch batch;
  batch.words_per_state = std::max<std::size_t>(words, 1);
  batch.words.assign(numbers.size() * batch.words_per_state, 0);
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    const std::uint64_t* state_words = states.words_of(numbers[k]);
    std::copy(state_words, state_words + words, &batch.words[k * batch.words_per_state]);
  }
  return batch_request_bytes(batch);
}

// In compact mode a state's kind is the number of functions it leaves to
// cut the inputs: the classes' memos are by that number.
std::size_t reachable_exploration::kind_of_state(std::size_t number) {
  if (!states_have_kinds()) return 0;
  return expanding_with->functions_left_by(literals_of_state(number)) + 1;
}

// The next state from a worker's result, as expand_next_state takes it;
// false, leaving it unexpanded, when its evaluation failed.
bool reachable_exploration::take_expanded_state(batch_result_reader& reader) {
  state_expansion& expansion = *expanding_with;
  bool expanded_there = false;
  std::string trace;
  std::size_t transitions = 0;
  if (!reader.read_state(expanded_there, trace, transitions))
    throw worker_failure("a worker's result could not be read");
  if (!expanded_there) return false;
  const int pre = start_state(expansion);
  std::cerr << trace;
  bdd condition;
  std::string_view text;
  rows.state = pre;
  rows.rows_rendered = reader.carries_texts();
  rows.next_states.clear();
  rows.texts.clear();
  rows.tree_shape = reader.carries_state_bytes() ? reader.state_bytes() : std::string_view();
  for (std::size_t t = 0; t < transitions; ++t) {
    if (!reader.carries_conditions()) {
      int next_state = 0;
      if (!reader.read_numbered_transition(number_of_packed, next_state, text))
        throw worker_failure("a worker's result could not be read");
      rows.next_states.push_back(next_state);
      rows.texts.push_back(text);
      continue;
    }
    if (!reader.read_transition(condition, values, text)) throw worker_failure("a worker's result could not be read");
    add_transition(pre, condition, values);
    if (!reader.carries_texts()) continue;
    rows.next_states.push_back(state_transitions.back().post_state);
    rows.texts.push_back(text);
  }
  finish_state(pre, reader.carries_texts() || reader.carries_state_bytes() ? &rows : nullptr);
  return true;
}

}  // namespace

std::optional<state_registers> explore_reachable_states(
    b_automaton& automaton, const std::string& name, exploration_mode mode, const exploration_start& start,
    const state_transitions_sink& hand_over, const worker_plan& workers,
    const std::function<void(bdd_collector&)>& keep_handed_over) {
  reachable_exploration exploration(automaton, mode);
  if (!start(exploration.description(name))) return std::nullopt;
  exploration.hand_over = hand_over;
  exploration.keep_handed_over = keep_handed_over;
  exploration.explore(workers);
  return exploration.explored_registers();
}

FSM* explore_reachable_states(b_automaton& automaton, const std::string& name, exploration_mode mode) {
  reachable_exploration exploration(automaton, mode);
  std::list<FSM_transition>& transitions = exploration.handed_over;
  exploration.hand_over = [&](int, std::vector<FSM_transition>& state_transitions, const rendered_rows*) {
    transitions.insert(transitions.end(), state_transitions.begin(), state_transitions.end());
  };
  exploration.explore({});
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
