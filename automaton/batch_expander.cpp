/*
 * Turns a request of packed states into result bytes, one state at a time: the latch values are
 * unpacked, the expansion passes each transition to the writer, and the writer closes the state
 * with its trace and its own bytes. The collector and the writer work on the automaton's manager,
 * so what must survive a collection is named in the callback given to the expansion. While the
 * object lives, the automaton's split trace goes to a private stream.
 */
#include "automaton/batch_expander.h"

#include "automaton/b_automaton.h"

batch_expander::batch_expander(b_automaton& automaton, exploration_mode mode, const result_texts& texts)
    : automaton(automaton),
      collector(automaton.manager_associe()),
      expansion(automaton, mode, collector,
                [this](bdd_collector& kept) {
                  // Both members used here are declared after `expansion`, so the callback may run
                  // only once they are built.
                  writer.keep(kept);
                  if (whole_state_renderer != nullptr) whole_state_renderer->keep(kept);
                }),
      kept_trace(automaton.split_trace),
      renderer(texts.make_renderer ? texts.make_renderer(automaton) : nullptr),
      whole_state_renderer(texts.make_state_renderer ? texts.make_state_renderer(automaton) : nullptr),
      writer(automaton.manager_associe(), static_cast<std::size_t>(automaton.nb_state_vars()),
             output_indices_of(automaton)),
      packing(static_cast<std::size_t>(automaton.nb_state_vars())),
      latch_values(packing.latches() + 1, 0) {
  // The state that fails is expanded again by whoever reads the result,
  // whose messages are the ones shown.
  expansion.report_failures(false);
  writer.render_with(renderer.get(), texts.with_conditions);
  if (whole_state_renderer != nullptr) writer.carry_state_bytes();
  if (renderer != nullptr)
    expansion.preview_conditions([this](const std::vector<bdd>& conditions) { renderer->prepare(conditions); });
  automaton.split_trace = &trace;
}

// The automaton may outlive this object, and its trace pointer must not stay on the destroyed
// stream.
batch_expander::~batch_expander() { automaton.split_trace = kept_trace; }

std::string batch_expander::expand(const std::string& request) {
  // The size test keeps unpack within one state's words; wider states are accepted, since the loop
  // steps by words_per_state.
  if (!read_batch_request(request, batch) || batch.words_per_state < packing.words()) return std::string();
  for (std::size_t s = 0; s < batch.size(); ++s) {
    packing.unpack(&batch.words[s * batch.words_per_state], latch_values.data());
    if (collector.due()) expansion.collect();
    trace.str("");
    state_conditions.clear();
    const bool expanded = expansion.expand(
        latch_values.data(), [&](const bdd& condition, const std::vector<int>& values) {
          writer.add_transition(condition, values);
          if (whole_state_renderer != nullptr) state_conditions.push_back(condition);
        });
    state_bytes.clear();
    if (expanded && whole_state_renderer != nullptr) whole_state_renderer->render(state_conditions, state_bytes);
    writer.end_state(expanded, trace.str(), state_bytes);
    if (!expanded) break;
  }
  return writer.take();
}

bool batch_expander::help_others() {
  if (renderer == nullptr) return false;
  const bool helped = renderer->help_others();
  if (collector.due()) expansion.collect();
  return helped;
}
