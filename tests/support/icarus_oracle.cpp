/*
 * Takes Verilog sources through synthesis and netfold, then compares the resulting table with a
 * simulation of the same sources. run_verilog_route runs the stages in one temporary directory,
 * where each leaves the files that the next one reads. It draws random input sequences, has
 * icarus_outputs simulate them through a generated testbench, and lets first_disagreement step the
 * table with kiss_outputs. Vectors are strings throughout, with character i belonging to column i,
 * and the testbench, the table stepping and the comparison all rely on that order.
 */
#include "support/icarus_oracle.h"

#include "support/kiss_table.h"

#include <algorithm>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace netfold_test {
namespace {

const std::string project = std::string(NETFOLD_TEST_DATA) + "/../..";
const int sequence_count = 20;
const int sequence_length = 40;
// A fixed seed makes a failing run repeat with the same vectors.
const unsigned seed = 20261214;

// A port of the Verilog module, rebuilt from the names of its bits: q[0],
// q[1] and q[2] are the bits of q[2:0]; a name without an index is a port
// of one bit.
struct verilog_port {
  std::string name;
  bool is_vector = false;
  int low = 0;
  int high = 0;
};

// Ports keep the order in which their first bit appears, while the bits of a vector may come in
// any order: q[2], q[0], q[1] make one port with low 0 and high 2.
std::vector<verilog_port> ports_of_bits(const std::vector<std::string>& bits) {
  static const std::regex indexed(R"(([A-Za-z_][A-Za-z0-9_$]*)\[(\d+)\])");
  std::vector<verilog_port> ports;
  for (const std::string& bit : bits) {
    std::smatch match;
    // A name that does not fit the pattern as a whole is taken as a port of one bit.
    const bool is_indexed = std::regex_match(bit, match, indexed);
    const std::string name = is_indexed ? match[1].str() : bit;
    auto port = std::find_if(ports.begin(), ports.end(), [&](const verilog_port& p) { return p.name == name; });
    // insert returns the new element's iterator, which is needed because growing the vector can
    // invalidate the old one.
    if (port == ports.end()) port = ports.insert(ports.end(), verilog_port{name});
    if (!is_indexed) continue;
    const int index = std::stoi(match[2].str());
    // The first index sets both bounds, because the default 0 must not take part in the minimum:
    // q[4] and q[3] give [4:3], not [4:0]. That is why is_vector is set after both bounds.
    port->low = port->is_vector ? std::min(port->low, index) : index;
    port->high = port->is_vector ? std::max(port->high, index) : index;
    port->is_vector = true;
  }
  return ports;
}

std::string declaration(const char* kind, const verilog_port& port) {
  const std::string range =
      port.is_vector ? " [" + std::to_string(port.high) + ":" + std::to_string(port.low) + "]" : "";
  return std::string("  ") + kind + range + " " + port.name + ";\n";
}

std::string joined(const std::vector<std::string>& words, const std::string& separator) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : separator) + word;
  return text;
}

// Declares the ports that `bits` make up, as `kind` (reg or wire) of the
// testbench, and connects each to the port of the same name.
void add_ports(const char* kind, const std::vector<std::string>& bits, std::string& text,
               std::vector<std::string>& connections) {
  for (const verilog_port& port : ports_of_bits(bits)) {
    text += declaration(kind, port);
    connections.push_back("." + port.name + "(" + port.name + ")");
  }
}

// Reads one input vector a line, sets the inputs while the clock is low,
// prints the outputs once they have settled, then gives the rising edge.
std::string testbench(const std::string& top, const std::string& clock, const port_names& ports) {
  // The clock is declared and connected here, apart from the other ports, so it must not be among
  // ports.inputs or it would be declared twice. The netfold_ prefix keeps the testbench's own
  // names apart from those of the design's ports.
  std::string text = "`timescale 1ns/1ns\nmodule netfold_testbench;\n  reg " + clock + " = 0;\n";
  std::vector<std::string> connections = {"." + clock + "(" + clock + ")"};
  add_ports("reg", ports.inputs, text, connections);
  add_ports("wire", ports.outputs, text, connections);
  // One %b per output bit, with no space between them, prints a line with one character per
  // column.
  std::string format;
  for (std::size_t i = 0; i < ports.outputs.size(); ++i) format += "%b";
  // There must be at least one input, or the subtraction wraps around. $fscanf puts the leftmost
  // digit of a line into the highest bit and the concatenation hands that bit to the first input,
  // so "100" sets the first of three inputs. The first #1 lets combinational outputs settle, and
  // $display comes before the rising edge so that it shows the outputs of the current state.
  text += "  reg [" + std::to_string(ports.inputs.size() - 1) + ":0] netfold_vector;\n"
          "  reg [8*256-1:0] netfold_path;\n"
          "  integer netfold_file;\n"
          "  " + top + " netfold_design(" + joined(connections, ", ") + ");\n"
          "  initial begin\n"
          "    if (!$value$plusargs(\"inputs=%s\", netfold_path)) $finish;\n"
          "    netfold_file = $fopen(netfold_path, \"r\");\n"
          "    while ($fscanf(netfold_file, \"%b\\n\", netfold_vector) == 1) begin\n"
          "      {" + joined(ports.inputs, ", ") + "} = netfold_vector;\n"
          "      #1 $display(\"" + format + "\", " + joined(ports.outputs, ", ") + ");\n"
          "      " + clock + " = 1;\n"
          "      #1 " + clock + " = 0;\n"
          "      #1;\n"
          "    end\n"
          "    $finish;\n"
          "  end\n"
          "endmodule\n";
  return text;
}

// Tells the testbench's vectors from messages that the simulator or the design prints to the same
// stream.
bool is_output_vector(const std::string& line) {
  return !line.empty() && line.find_first_not_of("01xzXZ") == std::string::npos;
}

output_sequence output_lines(const std::string& printed) {
  output_sequence outputs;
  std::istringstream in(printed);
  for (std::string line; std::getline(in, line);)
    if (is_output_vector(line)) outputs.push_back(line);
  return outputs;
}

// The length test keeps the subtraction from wrapping around on short paths.
bool is_systemverilog(const std::string& path) {
  return path.size() > 3 && path.compare(path.size() - 3, 3, ".sv") == 0;
}

// Without a .r line the table starts in state 0. States have to be numbers, since stoi throws on
// anything else.
int reset_state_of(const std::string& table) {
  std::istringstream in(table);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(".r ", 0) == 0) return std::stoi(line.substr(3));
  return 0;
}

// Column i becomes bit i, so the leftmost character is the lowest bit: "110" gives 3. There may be
// no more columns than an unsigned long has bits.
unsigned long as_vector(const std::string& bits) {
  unsigned long vector = 0;
  for (std::size_t i = 0; i < bits.size(); ++i)
    if (bits[i] == '1') vector |= 1UL << i;
  return vector;
}

// An option that is absent and one that is the last word both give "".
std::string value_after(const std::vector<std::string>& words, const std::string& option) {
  const auto found = std::find(words.begin(), words.end(), option);
  return found == words.end() || found + 1 == words.end() ? "" : *(found + 1);
}

std::string the_netlist_written(const std::string& directory) {
  for (const std::string& name : names_in(directory))
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".blif") == 0) return name;
  return "";
}

}  // namespace

// "!rst_n" gives the name rst_n, active at '0'. An empty text gives an empty name, which
// run_verilog_route takes as no reset.
reset_input reset_named(const std::string& written) {
  if (!written.empty() && written[0] == '!') return {written.substr(1), '0'};
  return {written, '1'};
}

std::vector<input_sequence> random_input_sequences(const std::vector<std::string>& inputs, int count, int length,
                                                   unsigned seed, const reset_input* reset) {
  // The standard fixes the numbers mt19937 produces but not those of its distributions, so taking
  // remainders directly keeps the sequences the same on every platform.
  std::mt19937 random(seed);
  const char inactive = reset != nullptr && reset->active == '1' ? '0' : '1';
  std::vector<input_sequence> sequences(count);
  // One generator runs through all sequences, so they differ from each other. Each input draws one
  // number per cycle whether or not it is the reset, so naming a reset leaves the values of the
  // other inputs unchanged.
  for (input_sequence& sequence : sequences)
    for (int cycle = 0; cycle < length; ++cycle) {
      std::string vector;
      for (const std::string& input : inputs) {
        if (reset != nullptr && input == reset->name)
          vector += random() % 8 == 0 ? reset->active : inactive;
        else
          vector += random() % 2 ? '1' : '0';
      }
      sequence.push_back(vector);
    }
  return sequences;
}

std::vector<input_sequence> with_reset_cycle_first(std::vector<input_sequence> sequences,
                                                   const std::vector<std::string>& inputs, const reset_input& reset,
                                                   unsigned seed) {
  // A name that is not among the inputs gives a column equal to their number, and the size test
  // below then leaves the vector as drawn.
  const auto reset_column = std::find(inputs.begin(), inputs.end(), reset.name) - inputs.begin();
  // No reset is passed, so every column is random until the reset's own is overwritten.
  const std::vector<input_sequence> firsts =
      random_input_sequences(inputs, static_cast<int>(sequences.size()), 1, seed);
  for (std::size_t s = 0; s < sequences.size(); ++s) {
    std::string first = firsts[s][0];
    if (static_cast<std::size_t>(reset_column) < first.size()) first[reset_column] = reset.active;
    sequences[s].insert(sequences[s].begin(), first);
  }
  return sequences;
}

// `error` is written on failure but not cleared on success, so the caller has to pass it in empty.
std::vector<output_sequence> icarus_outputs(const std::string& directory, const std::vector<std::string>& sources,
                                            const std::string& top, const std::string& clock,
                                            const port_names& ports, const std::vector<input_sequence>& sequences,
                                            std::string& error) {
  if (ports.inputs.empty() || ports.outputs.empty()) {
    error = "the testbench needs at least one input and one output";
    return {};
  }
  write_file(directory + "/netfold_testbench.v", testbench(top, clock, ports));
  // The -s option makes the testbench the root of the simulation.
  std::vector<std::string> compile = {"iverilog", "-s", "netfold_testbench", "-o", "netfold_testbench.vvp"};
  // One .sv file switches the whole compilation to SystemVerilog, the plain Verilog sources
  // included.
  if (std::any_of(sources.begin(), sources.end(), is_systemverilog)) compile.push_back("-g2012");
  compile.push_back("netfold_testbench.v");
  compile.insert(compile.end(), sources.begin(), sources.end());
  const ProcessResult compiled = run_process(compile, directory);
  if (compiled.exit_code != 0) {
    error = "iverilog: " + compiled.out + compiled.err;
    return {};
  }
  std::vector<output_sequence> outputs;
  // The design is compiled once, but each sequence gets a simulator process of its own and so
  // starts again from the initial values.
  for (std::size_t s = 0; s < sequences.size(); ++s) {
    const std::string name = "inputs-" + std::to_string(s) + ".txt";
    write_file(directory + "/" + name, joined(sequences[s], "\n") + "\n");
    // With -n a $stop in the design ends the run instead of waiting at a prompt. The +inputs
    // argument is what the testbench looks up with $value$plusargs.
    const ProcessResult run = run_process({"vvp", "-n", "netfold_testbench.vvp", "+inputs=" + name}, directory);
    if (run.exit_code != 0) {
      error = "vvp: " + run.out + run.err;
      return {};
    }
    outputs.push_back(output_lines(run.out));
  }
  return outputs;
}

output_sequence kiss_outputs(const std::string& table, const input_sequence& sequence) {
  const std::vector<kiss_line> lines = kiss_lines(table);
  int state = reset_state_of(table);
  output_sequence outputs;
  for (const std::string& inputs : sequence) {
    const kiss_line* taken = nullptr;
    // The search goes on after a first match, so that a second line that disagrees is found.
    // Overlapping lines with the same next state and outputs are accepted.
    for (const kiss_line& line : lines) {
      if (line.current != state || !column_holds(line.inputs, as_vector(inputs))) continue;
      if (taken != nullptr && (taken->next != line.next || taken->outputs != line.outputs))
        throw std::runtime_error("two lines of state " + std::to_string(state) + " hold for inputs " + inputs +
                                 " and disagree");
      taken = &line;
    }
    if (taken == nullptr)
      throw std::runtime_error("no line of state " + std::to_string(state) + " holds for inputs " + inputs);
    // The outputs belong to the line taken, so they depend on the present state and inputs, and
    // are recorded before the state moves on.
    outputs.push_back(taken->outputs);
    state = taken->next;
  }
  return outputs;
}

std::string first_disagreement(const std::vector<input_sequence>& sequences,
                               const std::vector<output_sequence>& simulated, const std::string& table,
                               std::size_t cycles_before_reset_state) {
  for (std::size_t s = 0; s < sequences.size(); ++s) {
    const input_sequence& inputs = sequences[s];
    // Equal lengths are checked first because the loop below indexes both by cycle. `simulated`
    // must hold one entry per sequence.
    if (simulated[s].size() != inputs.size())
      return "sequence " + std::to_string(s) + ": Icarus printed " + std::to_string(simulated[s].size()) +
             " output vectors for " + std::to_string(inputs.size()) + " cycles";
    // The table is stepped to the end of the sequence before anything is compared, so a missing or
    // contradictory line throws even when an earlier cycle already differs.
    const output_sequence stepped =
        kiss_outputs(table, input_sequence(inputs.begin() + cycles_before_reset_state, inputs.end()));
    // Cycles count from the start of the simulation: with one cycle before the reset state,
    // simulated vector 3 is compared with stepped vector 2.
    for (std::size_t cycle = cycles_before_reset_state; cycle < inputs.size(); ++cycle) {
      const std::string& expected = simulated[s][cycle];
      const std::string& got = stepped[cycle - cycles_before_reset_state];
      // Characters are compared as they are, so an x or z from Icarus differs from a 0 or 1 of the
      // table. The sentence lists the inputs up to this cycle, enough to replay the run.
      if (expected != got)
        return "sequence " + std::to_string(s) + ", cycle " + std::to_string(cycle) + ": inputs " +
               joined(input_sequence(inputs.begin(), inputs.begin() + cycle + 1), " ") + ", Icarus outputs " +
               expected + ", the table's " + got;
    }
  }
  return "";
}

// A stage that exits with an error returns early and leaves `disagreement` empty, so callers have
// to look at both exit codes before they read "" as agreement.
route_result run_verilog_route(const std::vector<std::string>& sources, const std::vector<std::string>& netfold_options,
                               const std::string& reset) {
  route_result result;
  const std::string directory = make_temporary_directory();
  std::vector<std::string> synthesis = {"bash", project + "/scripts/verilog-to-blif"};
  synthesis.insert(synthesis.end(), sources.begin(), sources.end());
  result.synthesis = run_process(synthesis, directory);
  if (result.synthesis.exit_code != 0) return result;

  const std::string netlist = the_netlist_written(directory);
  // Dropping the five characters of ".blif" gives both the module simulated and the base name of
  // netfold's files: counter.blif stands for module counter and counter.kiss2.
  const std::string top = netlist.substr(0, netlist.size() - 5);
  std::vector<std::string> run = {netfold_path(), top, "-doc", "-kiss", "-dot"};
  run.insert(run.end(), netfold_options.begin(), netfold_options.end());
  result.netfold = run_process(run, directory);
  if (result.netfold.exit_code != 0) return result;
  result.ports = ports_of(read_file(directory + "/" + top + ".doc"));
  result.table = read_file(directory + "/" + top + ".kiss2");
  result.picture = read_file(directory + "/" + top + ".dot");

  // A -reset among the options takes precedence over the `reset` argument.
  const std::string reset_option = value_after(netfold_options, "-reset");
  const reset_input held = reset_named(reset_option.empty() ? reset : reset_option);
  std::vector<input_sequence> sequences = random_input_sequences(
      result.ports.inputs, sequence_count, sequence_length, seed, held.name.empty() ? nullptr : &held);
  // The extra cycle brings the simulation from its initial values to the state where the table
  // starts. The different seed keeps these vectors from repeating the draws of the sequences.
  if (!reset_option.empty()) sequences = with_reset_cycle_first(sequences, result.ports.inputs, held, seed + 1);

  std::string error;
  // The clock's name is fixed, so the design's clock port has to be called clk.
  const std::vector<output_sequence> simulated =
      icarus_outputs(directory, sources, top, "clk", result.ports, sequences, error);
  if (!error.empty()) {
    result.disagreement = error;
    return result;
  }
  try {
    // The offset has to match the cycle inserted above, or the two runs would be compared one
    // cycle apart.
    result.disagreement = first_disagreement(sequences, simulated, result.table,
                                             reset_option.empty() ? 0 : 1);
  } catch (const std::runtime_error& failure) {
    result.disagreement = failure.what();
  }
  return result;
}

}  // namespace netfold_test
