// Circuits from the two other places they come from: Verilog through Yosys
// (scripts/verilog-to-blif) and AIGER through ABC. Each goes to an automaton
// without a change by hand, and ABC proves the KISS2 table equivalent to the
// netlist it came from.

#include "support/abc_equivalence.h"
#include "support/run_process.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using netfold_test::abc_verdict;
using netfold_test::find_program;
using netfold_test::kiss_for_abc;
using netfold_test::make_temporary_directory;
using netfold_test::netfold_path;
using netfold_test::number_after;
using netfold_test::port_names;
using netfold_test::ports_of;
using netfold_test::ProcessResult;
using netfold_test::read_file;
using netfold_test::run_process;
using netfold_test::with_abc_port_names;
using netfold_test::write_file;

namespace {

const std::string project = std::string(NETFOLD_TEST_DATA) + "/../..";
const char* const all_formats[] = {".doc", ".oc", ".mvk", ".kiss2", ".dot"};

int state_count(const std::string& doc) { return number_after(doc, "nombre d'etats: ") - 1; }

// The netlist as ABC must see it to match the automaton's ports: without the
// clock, which netfold leaves out, in the inputs or on the latch lines.
std::string without_clock(const std::string& netlist, const std::string& clock) {
  std::istringstream in(netlist);
  std::string line, result;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string word; words >> word;) fields.push_back(word);
    if (fields.size() == 6 && fields[0] == ".latch" && fields[4] == clock) fields.erase(fields.begin() + 3, fields.begin() + 5);
    std::string kept;
    for (const std::string& field : fields)
      if (!(fields[0] == ".inputs" && field == clock)) kept += (kept.empty() ? "" : " ") + field;
    result += kept + "\n";
  }
  return result;
}

// A binary AIGER file: inputs and latches numbered first, then one AND gate
// per pair of literals, each gate's literal above its operands.
struct and_gate {
  unsigned larger, smaller;
};

void put_delta(std::string& out, unsigned delta) {
  for (; delta >= 0x80; delta >>= 7) out += static_cast<char>((delta & 0x7f) | 0x80);
  out += static_cast<char>(delta);
}

std::string binary_aiger(unsigned inputs, const std::vector<unsigned>& latch_next, const std::vector<unsigned>& outputs,
                         const std::vector<and_gate>& gates) {
  const unsigned latches = static_cast<unsigned>(latch_next.size());
  std::string out = "aig " + std::to_string(inputs + latches + gates.size()) + " " + std::to_string(inputs) + " " +
                    std::to_string(latches) + " " + std::to_string(outputs.size()) + " " +
                    std::to_string(gates.size()) + "\n";
  for (unsigned next : latch_next) out += std::to_string(next) + "\n";
  for (unsigned output : outputs) out += std::to_string(output) + "\n";
  unsigned literal = 2 * (inputs + latches);
  for (const and_gate& gate : gates) {
    literal += 2;
    put_delta(out, literal - gate.larger);
    put_delta(out, gate.larger - gate.smaller);
  }
  return out;
}

}  // namespace

TEST(VerilogRoute, TheCounterExampleBecomesAnEightStateAutomatonWithoutItsClock) {
  if (find_program({"yosys"}).empty())
    GTEST_SKIP() << "yosys is not installed (scripts/install-deps installs it): the Verilog route is not checked";
  const std::string directory = make_temporary_directory();
  ProcessResult synthesis = run_process(
      {"bash", project + "/scripts/verilog-to-blif", project + "/examples/counter.v", "counter"}, directory);
  ASSERT_EQ(synthesis.exit_code, 0) << synthesis.err;

  ProcessResult run = run_process({netfold_path(), "counter", "-doc", "-oc", "-morvik", "-kiss", "-dot"}, directory);
  ASSERT_EQ(run.exit_code, 0) << run.err.substr(0, 2000);
  EXPECT_NE(run.err.find("note: clk is the clock of the latches, not an input of the automaton\n"), std::string::npos);
  EXPECT_EQ(read_file(directory + "/counter.log"), "") << "no character of the Yosys netlist is left over";
  const std::string doc = read_file(directory + "/counter.doc");
  EXPECT_EQ(state_count(doc), 8);
  const port_names ports = ports_of(doc);
  EXPECT_EQ(ports.inputs, (std::vector<std::string>{"enable", "reset"}));
  EXPECT_EQ(ports.outputs, (std::vector<std::string>{"q[0]", "q[1]", "q[2]"}));
  for (const char* suffix : all_formats) {
    const std::string written = read_file(directory + "/counter" + suffix);
    EXPECT_FALSE(written.empty()) << suffix;
    EXPECT_EQ(written.find("clk"), std::string::npos) << suffix;
  }

  const std::string table = read_file(directory + "/counter.kiss2");
  const std::string netlist = without_clock(read_file(directory + "/counter.blif"), "clk");
  const std::string verdict = abc_verdict(directory, kiss_for_abc(table), with_abc_port_names(netlist, ports));
  EXPECT_NE(verdict.find("Networks are equivalent"), std::string::npos) << verdict;
}

TEST(AigerRoute, ACounterWrittenAsAigerGoesThroughAbcToAnAutomaton) {
  const std::string abc = find_program({"berkeley-abc", "abc"});
  ASSERT_FALSE(abc.empty()) << "ABC is not installed (scripts/install-deps installs it)";
  // A 2-bit counter that counts when its input is 1 and outputs the carry:
  // x = 2, bits 4 and 6; gates 8 to 20 build the two exclusive ors.
  const std::vector<and_gate> gates = {{4, 2}, {5, 3}, {11, 9}, {8, 6}, {9, 7}, {17, 15}, {6, 4}};
  const std::string directory = make_temporary_directory();
  write_file(directory + "/counter.aig", binary_aiger(1, {12, 18}, {20}, gates));
  ProcessResult conversion = run_process({abc, "-c", "read_aiger counter.aig; write_blif n.blif"}, directory);
  ASSERT_EQ(conversion.exit_code, 0) << conversion.out << conversion.err;

  ProcessResult run = run_process({netfold_path(), "n", "-doc", "-kiss"}, directory);
  ASSERT_EQ(run.exit_code, 0) << run.err.substr(0, 2000);
  const std::string doc = read_file(directory + "/n.doc");
  EXPECT_EQ(state_count(doc), 4);
  const std::string verdict = abc_verdict(directory, kiss_for_abc(read_file(directory + "/n.kiss2")),
                                          with_abc_port_names(read_file(directory + "/n.blif"), ports_of(doc)));
  EXPECT_NE(verdict.find("Networks are equivalent"), std::string::npos) << verdict;
}
