#include "blif/signal_layout.h"

namespace {

// Hands out variable names that no signal of the netlist and no earlier copy
// uses; the pre-parse reads words that may contain "#".
class fresh_names {
 public:
  explicit fresh_names(std::set<std::string> taken) : taken_(std::move(taken)) {}

  std::string make(const std::string& base) {
    std::string name = base;
    for (int suffix = 2; taken_.count(name) != 0; ++suffix) name = base + "#" + std::to_string(suffix);
    taken_.insert(name);
    return name;
  }

 private:
  std::set<std::string> taken_;
};

}  // namespace

blif_signal_layout blif_lay_out_signals(const std::list<std::string>& current_states,
                                        const std::list<std::string>& next_states,
                                        const std::set<std::string>& inputs,
                                        const std::set<std::string>& outputs,
                                        const std::set<std::string>& locals) {
  blif_signal_layout layout;
  layout.inputs = inputs;
  layout.outputs = outputs;
  layout.locals = locals;

  std::set<std::string> all_names(inputs);
  all_names.insert(outputs.begin(), outputs.end());
  all_names.insert(locals.begin(), locals.end());
  all_names.insert(current_states.begin(), current_states.end());
  all_names.insert(next_states.begin(), next_states.end());
  layout.signals = all_names;
  fresh_names names(all_names);

  // The variable that holds each latch output's value; an output keeps its
  // name and becomes a copy of the latch.
  std::map<std::string, std::string> latch_variable;
  int position = 0;
  for (const std::string& current_state : current_states) {
    layout.latch_positions[current_state] = position++;
    std::string variable = current_state;
    if (outputs.count(current_state) != 0) {
      variable = names.make(current_state + "#state");
      layout.copies.emplace_back(current_state, variable);
    }
    latch_variable[current_state] = variable;
    layout.current_state_variables.push_back(variable);
  }

  // A next-state name that another group already holds (an input, an output,
  // a latch output, or the next state of an earlier latch) gets a copy of its
  // own, defined straight from the variable that holds the signal.
  std::set<std::string> held(inputs);
  held.insert(outputs.begin(), outputs.end());
  held.insert(current_states.begin(), current_states.end());
  auto current_state = current_states.begin();
  for (const std::string& next_state : next_states) {
    const std::string latch_name = current_state != current_states.end() ? *current_state++ : next_state;
    if (held.insert(next_state).second) {
      layout.next_state_variables.push_back(next_state);
      continue;
    }
    auto latch = latch_variable.find(next_state);
    const std::string source = latch != latch_variable.end() ? latch->second : next_state;
    const std::string copy = names.make(latch_name + "#next");
    layout.copies.emplace_back(copy, source);
    layout.next_state_variables.push_back(copy);
  }
  return layout;
}

std::string blif_name_as_written(const std::string& variable) { return variable.substr(0, variable.find('#')); }

std::set<std::string> blif_repeated_latch_outputs(const std::list<std::string>& current_states) {
  std::set<std::string> seen;
  std::set<std::string> repeated;
  for (const std::string& name : current_states)
    if (!seen.insert(name).second) repeated.insert(name);
  return repeated;
}

std::set<std::string> blif_latch_outputs_among_inputs(const std::list<std::string>& current_states,
                                                      const std::set<std::string>& inputs) {
  std::set<std::string> both;
  for (const std::string& name : current_states)
    if (inputs.count(name) != 0) both.insert(name);
  return both;
}
