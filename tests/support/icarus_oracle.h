#ifndef NETFOLD_TESTS_SUPPORT_ICARUS_ORACLE_H
#define NETFOLD_TESTS_SUPPORT_ICARUS_ORACLE_H

// Icarus Verilog as the oracle of the Verilog route: a Verilog design goes
// through scripts/verilog-to-blif and netfold to a KISS2 table, and the
// table, stepped from its reset state, must emit the outputs that Icarus
// simulates for the Verilog source on the same random input sequences.

#include "support/abc_equivalence.h"
#include "support/run_process.h"

#include <cstddef>
#include <string>
#include <vector>

namespace netfold_test {

/// Input vectors, one a cycle: a '0' or '1' per automaton input, in the
/// order of its columns.
using input_sequence = std::vector<std::string>;

/// Output vectors, one a cycle, in the order of the automaton's columns;
/// Icarus writes 'x' or 'z' for a bit it does not know.
using output_sequence = std::vector<std::string>;

/// An input that a run asserts now and then, written as netfold's -reset
/// takes it: "reset", or "!rst_n" when it is active at 0.
struct reset_input {
  std::string name;
  char active = '1';
};

/// The reset named "reset" or "!rst_n".
reset_input reset_named(const std::string& written);

/// `count` sequences of `length` random vectors over `inputs`, the same
/// for the same seed. The reset, when named, is active one cycle in eight,
/// so that runs go deep into the automaton.
std::vector<input_sequence> random_input_sequences(const std::vector<std::string>& inputs, int count, int length,
                                                   unsigned seed, const reset_input* reset = nullptr);

/// The reset's cycle put before each sequence: the reset active, the other
/// inputs random.
std::vector<input_sequence> with_reset_cycle_first(std::vector<input_sequence> sequences,
                                                   const std::vector<std::string>& inputs, const reset_input& reset,
                                                   unsigned seed);

/// The module `top` of `sources` simulated by Icarus on each sequence,
/// from its initial values: inputs set between falling and rising edges of
/// `clock`, outputs sampled when the inputs have settled, before the rising
/// edge. `ports` names the bits the automaton reads and writes (q[0], ...),
/// of which the testbench rebuilds the module's ports. Files go to
/// `directory`. An empty vector and `error` set when Icarus fails.
std::vector<output_sequence> icarus_outputs(const std::string& directory, const std::vector<std::string>& sources,
                                            const std::string& top, const std::string& clock,
                                            const port_names& ports, const std::vector<input_sequence>& sequences,
                                            std::string& error);

/// The outputs of the KISS2 table stepped from its reset state on
/// `sequence`; every line that holds must give the same next state and
/// outputs. Throws std::runtime_error when no line or two different lines
/// hold.
output_sequence kiss_outputs(const std::string& table, const input_sequence& sequence);

/// The first cycle where the table, stepped from its reset state on each
/// sequence without its first `cycles_before_reset_state` vectors, emits
/// other outputs than `simulated`, said in a sentence; "" when there is
/// none. Throws as kiss_outputs does.
std::string first_disagreement(const std::vector<input_sequence>& sequences,
                               const std::vector<output_sequence>& simulated, const std::string& table,
                               std::size_t cycles_before_reset_state);

/// What a design's trip through the route left behind.
struct route_result {
  ProcessResult synthesis;  ///< scripts/verilog-to-blif
  ProcessResult netfold;    ///< netfold on its netlist, with -doc -kiss -dot
  port_names ports;         ///< the automaton's inputs and outputs
  std::string table;        ///< the KISS2 table written
  std::string picture;      ///< the Graphviz picture written
  std::string disagreement; ///< the first cycle where Icarus and the table differ, "" when none
};

/// Runs `sources` through scripts/verilog-to-blif (top found automatically)
/// and netfold with `netfold_options` and -doc -kiss -dot, then compares the
/// table with Icarus over random sequences. With "-reset NAME" among the
/// options, each simulation starts with one cycle that asserts NAME, which
/// the table's reset state follows; `reset`, when named, is active one cycle
/// in eight in every mode. Stops after the first stage that fails.
route_result run_verilog_route(const std::vector<std::string>& sources, const std::vector<std::string>& netfold_options,
                               const std::string& reset = "");

}  // namespace netfold_test

#endif
