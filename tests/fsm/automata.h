#ifndef NETFOLD_TESTS_FSM_AUTOMATA_H
#define NETFOLD_TESTS_FSM_AUTOMATA_H

// Small explicit automata built by hand through the API, shared by the tests
// of the model and of the writers.

#include "bdd/bddpp.h"
#include "fsm/FSM.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace fsm_test {

/// A manager with the given variables, in order, and an automaton over it.
/// The manager outlives the automaton.
struct Automaton {
  bddpp_manager manager;
  std::unique_ptr<FSM> fsm;

  explicit Automaton(const std::vector<std::string>& variables) {
    for (const std::string& name : variables) manager.New_var_last(name);
  }
  bdd var(const std::string& name) { return manager.Bdd_var_by_name(name); }
  bdd no(const std::string& name) { return manager.Bdd_not(var(name)); }
  bdd one() { return manager.Bdd_one(); }
  bdd zero() { return manager.Bdd_zero(); }
  bdd all(const bdd& f, const bdd& g) { return manager.Bdd_and(f, g); }
  bdd any(const bdd& f, const bdd& g) { return manager.Bdd_or(f, g); }

  void build(const std::string& name, const std::list<FSM_input>& inputs,
             const std::list<std::string>& outputs,
             const std::list<FSM_transition>& transitions) {
    fsm = std::make_unique<FSM>(&manager, name, 1, 0, inputs, outputs, transitions);
  }
};

/// The worked example "ex": variables s, d, a, o; pure input a, output o;
/// (1,2,a,o), (1,1,!a,false), (2,1,true,false).
inline std::unique_ptr<Automaton> make_ex() {
  auto ex = std::make_unique<Automaton>(std::vector<std::string>{"s", "d", "a", "o"});
  bddpp_manager* m = &ex->manager;
  ex->build("ex", {FSM_input(FSM_pure, "a")}, {"o"},
            {FSM_transition(m, 1, 2, ex->var("a"), ex->var("o")),
             FSM_transition(m, 1, 1, ex->no("a"), ex->zero()),
             FSM_transition(m, 2, 1, ex->one(), ex->zero())});
  return ex;
}

/// "mix": one input of each type (pure p, sensor s, integer n, unknown type
/// 7 w), outputs x and y; state 1 tests p then s and emits x and y at once,
/// state 2 has a condition that is no cube and two variables in a tie,
/// state 3 is only reached.
inline std::unique_ptr<Automaton> make_mix() {
  auto mix = std::make_unique<Automaton>(
      std::vector<std::string>{"q", "p", "s", "n", "w", "x", "y"});
  Automaton& a = *mix;
  bddpp_manager* m = &a.manager;
  a.build("mix",
          {FSM_input(FSM_pure, "p"), FSM_input(FSM_bool, "s"), FSM_input(FSM_integer, "n"),
           FSM_input(static_cast<FSM_type_input>(7), "w")},
          {"x", "y"},
          {FSM_transition(m, 1, 2, a.all(a.var("p"), a.var("s")), a.all(a.var("x"), a.var("y"))),
           FSM_transition(m, 1, 1, a.all(a.var("p"), a.no("s")), a.zero()),
           FSM_transition(m, 1, 3, a.no("p"), a.var("x")),
           FSM_transition(m, 2, 1, a.any(a.var("p"), a.var("s")), a.zero()),
           FSM_transition(m, 2, 2, a.all(a.no("p"), a.no("s")), a.var("y"))});
  return mix;
}

/// "empty": no input, no output, no transition, over a manager without
/// variables.
inline std::unique_ptr<Automaton> make_empty() {
  auto empty = std::make_unique<Automaton>(std::vector<std::string>{});
  empty->build("empty", {}, {}, {});
  return empty;
}

}  // namespace fsm_test

#endif
