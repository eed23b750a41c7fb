/*
 * Makes small random gate circuits and gives each one two readings that tests can compare: a
 * simulation on plain integers and a set of equations for the automaton. Both rest on one
 * numbering of signals: inputs first, then latches, then gates. A gate draws its operands from
 * lower numbers only, so one pass in gate order settles every signal and no loop can arise.
 */
#include "random_circuits.h"

#include <set>

namespace netfold_test {

std::vector<int> random_circuit::simulate(const std::vector<int>& state, long input_vector,
                                          std::vector<int>* emitted) const {
  std::vector<int> value;
  for (int k = 0; k < inputs; ++k) value.push_back((input_vector >> k) & 1);
  for (int v : state) value.push_back(v);
  for (const gate& g : gates) {
    int a = value[g.left];
    int b = value[g.right];
    // The position in this array is the operation code, and build_circuit must list the same five
    // in the same order, or the two readings would differ. Operands are 0 or 1, so !b negates one
    // bit; code 4 ignores the right operand.
    int operations[] = {a & b, a | b, a ^ b, a & !b, !a};
    value.push_back(operations[g.operation]);
  }
  emitted->clear();
  for (int o : outputs) emitted->push_back(value[o]);
  std::vector<int> next_state;
  for (int n : next) next_state.push_back(value[n]);
  return next_state;
}

namespace {

std::string signal_name(const random_circuit& r, int signal) {
  // With 3 inputs and 2 latches, signal 2 is i2, signal 4 is s1 and signal 5 is g0.
  if (signal < r.inputs) return "i" + std::to_string(signal);
  if (signal < r.inputs + r.latches) return "s" + std::to_string(signal - r.inputs);
  return "g" + std::to_string(signal - r.inputs - r.latches);
}

}  // namespace

random_circuit make_random_circuit(std::mt19937& random) {
  random_circuit r;
  r.inputs = 2 + random() % 3;
  r.latches = random() % 4;
  int gate_count = 3 + random() % 8;
  for (int g = 0; g < gate_count; ++g) {
    int available = r.inputs + r.latches + g;
    r.gates.push_back({static_cast<int>(random() % 5), static_cast<int>(random() % available),
                       static_cast<int>(random() % available)});
  }
  int signals = r.inputs + r.latches + gate_count;
  int outputs = 1 + random() % 3;
  for (int o = 0; o < outputs; ++o) r.outputs.push_back(random() % signals);
  for (int l = 0; l < r.latches; ++l) {
    // A latch's next state is always a gate, while an output may be any signal, even a bare input
    // or latch.
    r.next.push_back(r.inputs + r.latches + random() % gate_count);
    r.initial.push_back(random() % 2);
  }
  return r;
}

std::unique_ptr<circuit> build_circuit(const random_circuit& r) {
  std::vector<latch> latches;
  for (int l = 0; l < r.latches; ++l)
    latches.push_back({"s" + std::to_string(l), "n" + std::to_string(l), r.initial[l]});
  std::set<std::string> inputs, outputs, locals;
  for (int k = 0; k < r.inputs; ++k) inputs.insert("i" + std::to_string(k));
  for (std::size_t o = 0; o < r.outputs.size(); ++o) outputs.insert("z" + std::to_string(o));
  for (std::size_t g = 0; g < r.gates.size(); ++g) locals.insert("g" + std::to_string(g));
  auto c = std::make_unique<circuit>(latches, inputs, outputs, locals);
  bddpp_manager* m = c->manager();
  for (std::size_t g = 0; g < r.gates.size(); ++g) {
    bdd a = c->var(signal_name(r, r.gates[g].left));
    bdd b = c->var(signal_name(r, r.gates[g].right));
    bdd operations[] = {m->Bdd_and(a, b), m->Bdd_or(a, b), m->Bdd_xor(a, b),
                        m->Bdd_and(a, m->Bdd_not(b)), m->Bdd_not(a)};
    c->define("g" + std::to_string(g), operations[r.gates[g].operation]);
  }
  // Each output has a variable of its own, so two outputs may carry the same signal.
  for (std::size_t o = 0; o < r.outputs.size(); ++o)
    c->define("z" + std::to_string(o), c->var(signal_name(r, r.outputs[o])));
  for (int l = 0; l < r.latches; ++l)
    c->define("n" + std::to_string(l), c->var(signal_name(r, r.next[l])));
  c->build();
  return c;
}

}  // namespace netfold_test
