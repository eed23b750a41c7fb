// The KISS2 table and the Graphviz picture, checked by the tools that read
// them: ABC proves the table sequentially equivalent to the netlist it came
// from, and dot renders the picture.

#include "support/abc_equivalence.h"
#include "support/dot_picture.h"
#include "support/kiss_table.h"
#include "support/run_process.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using netfold_test::abc_verdict;
using netfold_test::file_exists;
using netfold_test::find_program;
using netfold_test::kiss_for_abc;
using netfold_test::number_after;
using netfold_test::ports_of;
using netfold_test::with_abc_port_names;
using netfold_test::make_temporary_directory;
using netfold_test::netfold_path;
using netfold_test::ProcessResult;
using netfold_test::read_file;
using netfold_test::run_process;
using netfold_test::write_file;
using netfold_test::emitted_names;
using netfold_test::picture;
using netfold_test::read_picture;
using netfold_test::sum_holds;

namespace {

const std::string golden = std::string(NETFOLD_TEST_DATA) + "/../driver/golden/";

std::string data_file(const std::string& name) { return std::string(NETFOLD_TEST_DATA) + "/" + name; }

// A scratch directory where netfold has run on a copy of `netlist_path` as
// n.blif with the given options.
std::string run_on_copy(const std::string& netlist_path, std::vector<std::string> options) {
  std::string directory = make_temporary_directory();
  write_file(directory + "/n.blif", read_file(netlist_path));
  options.insert(options.begin(), {netfold_path(), "n"});
  ProcessResult result = run_process(options, directory);
  EXPECT_EQ(result.exit_code, 0) << netlist_path << "\n" << result.err.substr(0, 2000);
  return directory;
}

const char* const round_trip_netlists[] = {"iscas89/s27", "iscas89/s298", "iscas89/s386",
                                           "mcnc/dk14",   "mcnc/bbara",   "mcnc/lion9",
                                           "mcnc/train4", "mcnc/ex6"};

}  // namespace

TEST(Formats, ToggleExampleTableAndPictureMatchTheirGoldenFiles) {
  std::string directory = run_on_copy(golden + "tog.blif", {"-dot", "-kiss", "-morvik", "-oc", "-doc"});
  EXPECT_EQ(read_file(directory + "/n.kiss2"), read_file(golden + "tog.kiss2"));
  // The picture carries the automaton's name, which is the base name.
  EXPECT_EQ(read_file(directory + "/n.dot"),
            std::regex_replace(read_file(golden + "tog.dot"), std::regex("\"tog\""), "\"n\""));
  for (const char* suffix : {".doc", ".oc", ".mvk"}) EXPECT_TRUE(file_exists(directory + "/n" + suffix)) << suffix;
}

TEST(Formats, OnlyTheRequestedOfTheNewFilesIsWritten) {
  std::string kiss_only = run_on_copy(golden + "tog.blif", {"-kiss"});
  EXPECT_TRUE(file_exists(kiss_only + "/n.kiss2"));
  EXPECT_FALSE(file_exists(kiss_only + "/n.dot"));
  std::string dot_only = run_on_copy(golden + "tog.blif", {"-dot", "-dot"});
  EXPECT_TRUE(file_exists(dot_only + "/n.dot"));
  EXPECT_FALSE(file_exists(dot_only + "/n.kiss2"));
}

class AbcRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(AbcRoundTrip, ProvesTheTableEquivalentToTheNetlist) {
  std::string netlist = data_file(std::string(GetParam()) + ".blif");
  std::string directory = run_on_copy(netlist, {"-kiss", "-doc"});
  std::string table = read_file(directory + "/n.kiss2");
  std::string doc = read_file(directory + "/n.doc");
  EXPECT_EQ(number_after(table, "\\.s "), number_after(doc, "nombre d'etats: ") - 1);
  EXPECT_EQ(number_after(table, "\\.r "), 0);
  std::string verdict =
      abc_verdict(directory, kiss_for_abc(table), with_abc_port_names(read_file(netlist), ports_of(doc)));
  EXPECT_NE(verdict.find("Networks are equivalent"), std::string::npos) << verdict;
}

// Test names cannot hold the folder's slash.
INSTANTIATE_TEST_SUITE_P(Formats, AbcRoundTrip, ::testing::ValuesIn(round_trip_netlists),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           return name.substr(name.find('/') + 1);
                         });

// The compact table, whose rows of one transition may overlap, describes
// the same machine.
class AbcCompactRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(AbcCompactRoundTrip, ProvesTheCompactTableEquivalentToTheNetlist) {
  std::string netlist = data_file(std::string(GetParam()) + ".blif");
  std::string directory = run_on_copy(netlist, {"-compact", "-kiss", "-doc"});
  std::string table = read_file(directory + "/n.kiss2");
  std::string doc = read_file(directory + "/n.doc");
  EXPECT_EQ(number_after(table, "\\.s "), number_after(doc, "nombre d'etats: ") - 1);
  std::string verdict =
      abc_verdict(directory, kiss_for_abc(table), with_abc_port_names(read_file(netlist), ports_of(doc)));
  EXPECT_NE(verdict.find("Networks are equivalent"), std::string::npos) << verdict;
}

INSTANTIATE_TEST_SUITE_P(Formats, AbcCompactRoundTrip,
                         ::testing::Values("iscas89/s27", "iscas89/s386", "mcnc/bbara", "mcnc/dk14"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           return name.substr(name.find('/') + 1);
                         });

// The same check catches a table with one wrong output bit.
TEST(Formats, AbcRefutesATableWithOneOutputChanged) {
  std::string netlist = data_file("iscas89/s27.blif");
  std::string directory = run_on_copy(netlist, {"-kiss", "-doc"});
  std::string table = kiss_for_abc(read_file(directory + "/n.kiss2"));
  std::size_t last_row_end = table.rfind("\n.e\n");
  ASSERT_NE(last_row_end, std::string::npos);
  char& output = table[last_row_end - 1];
  output = output == '0' ? '1' : '0';
  std::string verdict =
      abc_verdict(directory, table, with_abc_port_names(read_file(netlist), ports_of(read_file(directory + "/n.doc"))));
  EXPECT_NE(verdict.find("NOT EQUIVALENT"), std::string::npos) << verdict;
}

TEST(Formats, DotRendersOneNodePerStateAndEachEdgeDrawn) {
  static const std::string dot = find_program({"dot"});
  ASSERT_FALSE(dot.empty()) << "Graphviz is not installed (scripts/install-deps installs it)";
  const std::string netlists[] = {golden + "tog.blif", data_file("iscas89/s27.blif"), data_file("mcnc/dk14.blif"),
                                  data_file("mcnc/lion9.blif")};
  for (const std::string& netlist : netlists) {
    SCOPED_TRACE(netlist);
    std::string directory = run_on_copy(netlist, {"-dot", "-doc"});
    ProcessResult rendered = run_process({dot, "-Tsvg", "n.dot", "-o", "n.svg"}, directory);
    EXPECT_EQ(rendered.exit_code, 0);
    EXPECT_EQ(rendered.err, "");
    std::string svg = read_file(directory + "/n.svg");
    std::string doc = read_file(directory + "/n.doc");
    auto count = [&](const std::string& text) {
      int found = 0;
      for (std::size_t at = svg.find(text); at != std::string::npos; at = svg.find(text, at + 1)) ++found;
      return found;
    };
    EXPECT_EQ(count("class=\"node\""), number_after(doc, "nombre d'etats: ") - 1);
    const std::string picture_text = read_file(directory + "/n.dot");
    int edges = 0;
    for (std::size_t at = picture_text.find(" -> "); at != std::string::npos; at = picture_text.find(" -> ", at + 1))
      ++edges;
    EXPECT_EQ(count("class=\"edge\""), edges);
    EXPECT_LE(edges, number_after(doc, "nombre de transitions: ")) << "one edge for one or more transitions";
    EXPECT_NE(svg.find("<title>n</title>"), std::string::npos) << "the graph is labelled with the automaton's name";
    // The initial state, and only it, is drawn with two outlines.
    std::smatch initial;
    ASSERT_TRUE(std::regex_search(svg, initial, std::regex("<title>1</title>\n<ellipse[^\n]*\n<ellipse")));
    EXPECT_EQ(count("<ellipse"), count("class=\"node\"") + 1);
  }
}

namespace {

// The picture renders without a word from Graphviz.
void expect_rendered(const std::string& directory) {
  static const std::string dot = find_program({"dot"});
  ASSERT_FALSE(dot.empty()) << "Graphviz is not installed (scripts/install-deps installs it)";
  ProcessResult rendered = run_process({dot, "-Tsvg", "n.dot", "-o", "n.svg"}, directory);
  EXPECT_EQ(rendered.exit_code, 0);
  EXPECT_EQ(rendered.err, "");
}

}  // namespace

// Outputs a, b and a.b over inputs x, y and x.y: with the label syntax's
// "." inside names, each edge read back must still stand for the input
// vectors that take it and for the outputs they emit (a = x, b = y,
// a.b = x.y), and not for the set {a, b} where the netlist emits a.b.
TEST(Formats, PictureLabelsReadBackToTheNetlistsInputsAndOutputs) {
  const std::string netlist_path = make_temporary_directory() + "/names.blif";
  write_file(netlist_path, ".model names\n.inputs x y x.y\n.outputs a b a.b\n"
                           ".names x a\n1 1\n.names y b\n1 1\n.names x.y a.b\n1 1\n.end\n");
  for (const std::vector<std::string>& options : {std::vector<std::string>{"-dot"}, {"-dot", "-compact"}}) {
    SCOPED_TRACE(options.back());
    const std::string directory = run_on_copy(netlist_path, options);
    const picture drawn = read_picture(read_file(directory + "/n.dot"));
    for (unsigned vector = 0; vector < 8; ++vector) {
      const std::map<std::string, bool> values = {{"x", vector & 1}, {"y", vector & 2}, {"x.y", vector & 4}};
      std::set<std::string> expected;
      for (const auto& [input, output] : {std::pair<std::string, std::string>{"x", "a"}, {"y", "b"}, {"x.y", "a.b"}})
        if (values.at(input)) expected.insert(output);
      int taken = 0;
      for (const netfold_test::picture_edge& edge : drawn.edges) {
        if (!sum_holds(edge.condition, values)) continue;
        ++taken;
        EXPECT_EQ(emitted_names(edge.outputs), expected) << "inputs " << vector;
      }
      EXPECT_EQ(taken, 1) << "inputs " << vector;
    }
    expect_rendered(directory);
  }
}

// The counter n[0..2] with its wrap flag q, also the output
// (golden/counter3.blif): each state shows n as one number beside q, the
// KISS2 table's comment lines give the same values, and every edge leads
// to the state one step of the counter reaches from there.
TEST(Formats, StatesShowTheRegisterValuesThatTheCounterStepsThrough) {
  const std::string netlist = golden + "counter3.blif";
  const std::string directory = run_on_copy(netlist, {"-dot", "-kiss"});
  EXPECT_EQ(read_file(directory + "/n.dot"),
            std::regex_replace(read_file(golden + "counter3.dot"), std::regex("\"counter3\""), "\"n\""));
  EXPECT_EQ(read_file(directory + "/n.kiss2"), read_file(golden + "counter3.kiss2"));
  expect_rendered(directory);

  for (const std::vector<std::string>& options : {std::vector<std::string>{"-dot", "-kiss"}, {"-dot", "-kiss", "-compact"}}) {
    SCOPED_TRACE(options.back());
    const std::string run = run_on_copy(netlist, options);
    const picture drawn = read_picture(read_file(run + "/n.dot"));
    const std::string table = read_file(run + "/n.kiss2");
    struct counter_state { int n, q; };
    std::map<int, counter_state> states;
    std::set<std::pair<int, int>> distinct;
    for (const auto& [node, lines] : drawn.node_lines) {
      ASSERT_EQ(lines.size(), 2u) << node;
      std::smatch values;
      ASSERT_TRUE(std::regex_match(lines[1], values, std::regex("n=([0-7]) q=([01])"))) << lines[1];
      states[node] = {std::stoi(values[1]), std::stoi(values[2])};
      distinct.insert({states[node].n, states[node].q});
      EXPECT_NE(table.find("# state " + std::to_string(node - 1) + ": " + lines[1] + "\n"), std::string::npos) << node;
    }
    EXPECT_EQ(distinct.size(), 9u) << "n from 0 to 7 without the flag, and 0 with it";
    EXPECT_EQ(states.at(1).n, 0);
    EXPECT_EQ(states.at(1).q, 0);
    for (const netfold_test::picture_edge& edge : drawn.edges) {
      const counter_state from = states.at(edge.from), to = states.at(edge.to);
      EXPECT_EQ(emitted_names(edge.outputs), from.q ? std::set<std::string>{"q"} : std::set<std::string>{});
      for (bool e : {false, true}) {
        if (!sum_holds(edge.condition, {{"e", e}})) continue;
        EXPECT_EQ(to.n, (from.n + e) % 8) << edge.from << " -> " << edge.to << " on e=" << e;
        EXPECT_EQ(to.q, e && from.n == 7) << edge.from << " -> " << edge.to << " on e=" << e;
      }
    }
  }
}

// Yosys names the bits of the example counter's register q[0], q[1], q[2],
// which are also its outputs: the states show q as one number, each of 0
// to 7 once.
TEST(Formats, StatesOfTheYosysCounterShowItsRegisterAsOneNumber) {
  const picture drawn = read_picture(read_file(run_on_copy(data_file("yosys/counter.blif"), {"-dot"}) + "/n.dot"));
  std::set<std::string> shown;
  for (const auto& [node, lines] : drawn.node_lines) shown.insert(lines.at(1));
  EXPECT_EQ(shown, (std::set<std::string>{"q=0", "q=1", "q=2", "q=3", "q=4", "q=5", "q=6", "q=7"}));
  EXPECT_EQ(drawn.node_lines.at(1), (std::vector<std::string>{"1", "q=0"})) << "the initial state";
}

// The ISCAS'89 files as distributed carry a .wire_load_slope line: skipped
// with one warning, it changes nothing in any output.
TEST(SynthesisNetlists, AnnotatedOriginalsGiveTheSameAutomataAsCleanedCopies) {
  const std::vector<std::string> all_formats = {"-doc", "-oc", "-morvik", "-kiss", "-dot"};
  for (const char* name : {"s27", "s298", "s386"}) {
    SCOPED_TRACE(name);
    std::string cleaned = make_temporary_directory();
    std::string original = make_temporary_directory();
    write_file(cleaned + "/n.blif", read_file(data_file(std::string("iscas89/") + name + ".blif")));
    write_file(original + "/n.blif", read_file(data_file(std::string("iscas89/original/") + name + ".blif")));
    std::vector<std::string> arguments = {netfold_path(), "n"};
    arguments.insert(arguments.end(), all_formats.begin(), all_formats.end());
    ProcessResult from_cleaned = run_process(arguments, cleaned);
    ProcessResult from_original = run_process(arguments, original);
    EXPECT_EQ(from_original.exit_code, 0);
    const std::string warning = "warning: line 4: .wire_load_slope skipped, it carries no logic\n";
    std::size_t at = from_original.err.find(warning);
    ASSERT_NE(at, std::string::npos) << from_original.err.substr(0, 500);
    EXPECT_EQ(from_original.err.substr(0, at) + from_original.err.substr(at + warning.size()), from_cleaned.err)
        << "the warning is the only difference on standard error";
    for (const char* suffix : {".doc", ".oc", ".mvk", ".kiss2", ".dot"}) {
      EXPECT_FALSE(read_file(cleaned + "/n" + suffix).empty()) << suffix;
      EXPECT_EQ(read_file(original + "/n" + suffix), read_file(cleaned + "/n" + suffix)) << suffix;
    }
  }
}

TEST(SynthesisNetlists, ARefusedNetlistEndsTheRunWithCodeOneAndNoOutput) {
  std::string directory = make_temporary_directory();
  write_file(directory + "/n.blif", ".model top\n.inputs a\n.outputs z\n.subckt half x=a y=z\n.end\n");
  ProcessResult result = run_process({netfold_path(), "n", "-kiss", "-dot"}, directory);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("error in blif definition: line 4: .subckt is not supported"), std::string::npos)
      << result.err;
  EXPECT_FALSE(file_exists(directory + "/n.kiss2"));
  EXPECT_FALSE(file_exists(directory + "/n.dot"));
}

namespace {

using netfold_test::column_holds;
using netfold_test::kiss_lines;

// The names after "# inputs:" or "# outputs:" in a KISS2 table.
std::vector<std::string> table_names(const std::string& table, const std::string& comment) {
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(comment, 0) != 0) continue;
    std::istringstream words(line.substr(comment.size()));
    std::vector<std::string> names;
    for (std::string word; words >> word;) names.push_back(word);
    return names;
  }
  return {};
}

// Checks the picture against the KISS2 table written by the same run: each
// state has one edge per (next state, outputs), and for every input vector
// (with `fixed` inputs held at their value) exactly one edge of the state
// holds, leading where the table's row leads with the outputs at 1 that the
// row emits. The table is the oracle of the transitions.
void expect_picture_stands_for_table(const picture& drawn, const std::string& table,
                                     const std::map<std::string, bool>& fixed = {}) {
  const std::vector<std::string> inputs = table_names(table, "# inputs:");
  const std::vector<std::string> outputs = table_names(table, "# outputs:");
  std::set<std::tuple<int, int, std::set<std::string>>> moves;
  std::map<int, std::vector<const netfold_test::picture_edge*>> edges_of;
  for (const netfold_test::picture_edge& edge : drawn.edges) {
    EXPECT_TRUE(moves.insert({edge.from, edge.to, emitted_names(edge.outputs)}).second)
        << "two edges " << edge.from << " -> " << edge.to << " with the same outputs";
    edges_of[edge.from].push_back(&edge);
  }
  ASSERT_LE(inputs.size(), 12u);
  int rows_checked = 0;
  for (const netfold_test::kiss_line& row : kiss_lines(table)) {
    for (unsigned long vector = 0; vector < 1ul << inputs.size(); ++vector) {
      if (!column_holds(row.inputs, vector)) continue;
      std::map<std::string, bool> values;
      bool kept = true;
      for (std::size_t i = 0; i < inputs.size(); ++i) {
        values[inputs[i]] = (vector >> i) & 1;
        if (fixed.count(inputs[i]) != 0) kept = kept && fixed.at(inputs[i]) == values[inputs[i]];
      }
      if (!kept) continue;
      std::set<std::string> emitted;
      for (std::size_t o = 0; o < outputs.size(); ++o)
        if (row.outputs[o] == '1') emitted.insert(outputs[o]);
      int taken = 0;
      for (const netfold_test::picture_edge* edge : edges_of[row.current + 1]) {
        if (!sum_holds(edge->condition, values)) continue;
        ++taken;
        EXPECT_EQ(edge->to, row.next + 1) << "state " << row.current + 1 << ", inputs " << vector;
        EXPECT_EQ(emitted_names(edge->outputs), emitted) << "state " << row.current + 1 << ", inputs " << vector;
      }
      EXPECT_EQ(taken, 1) << "state " << row.current + 1 << ", inputs " << vector;
      ++rows_checked;
    }
  }
  EXPECT_GT(rows_checked, 0);
}

const char* const picture_netlists[] = {"../driver/golden/tog",      "../driver/golden/pair", "../driver/golden/counter3",
                                        "iscas89/s27", "mcnc/dk14", "mcnc/lion", "yosys/counter"};

}  // namespace

// The split of the default mode draws each of its conditions no more: one
// edge per move, whose label is the union of the conditions, in both modes.
TEST(Formats, PicturesDrawOneEdgePerMoveStandingForItsTransitions) {
  for (const char* netlist : picture_netlists) {
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"-dot", "-kiss"}, {"-dot", "-kiss", "-compact"}}) {
      SCOPED_TRACE(std::string(netlist) + " " + options.back());
      const std::string directory = run_on_copy(data_file(std::string(netlist) + ".blif"), options);
      const picture drawn = read_picture(read_file(directory + "/n.dot"));
      EXPECT_EQ(drawn.title_lines, std::vector<std::string>{"n"});
      expect_picture_stands_for_table(drawn, read_file(directory + "/n.kiss2"));
    }
  }
}

namespace {

// An active-low reset that clears q at once on the output, as an
// asynchronous reset does: the reset emits nothing from every state.
const char* const masked_by_reset =
    ".model m\n.inputs rst_n a\n.outputs z\n.latch n q 2\n"
    ".names rst_n q a n\n110 1\n101 1\n.names q rst_n z\n11 1\n.end\n";
// A reset that state q=1 escapes: with r, q keeps its value.
const char* const escaping_reset =
    ".model m\n.inputs r a\n.outputs z\n.latch n q 0\n"
    ".names r q a n\n11- 1\n0-1 1\n.names q z\n1 1\n.end\n";

struct reset_case {
  const char* name;
  std::string netlist;  ///< a path, or the text itself
  std::string reset;    ///< as -reset takes it
  std::string folded;   ///< the title's second line, "" when the reset is drawn
};

const reset_case reset_cases[] = {
    {"RegisterAsOutput", data_file("yosys/counter.blif"), "reset",
     "reset (reset = 1) from every state to 1, emitting the state's outputs"},
    {"ActiveLowEmittingNothing", masked_by_reset, "!rst_n", "reset (rst_n = 0) from every state to 1"},
    {"OneStateEscapes", escaping_reset, "r", ""},
};

std::string netlist_file(const std::string& netlist) {
  if (netlist.rfind(".model", 0) != 0) return netlist;
  const std::string path = make_temporary_directory() + "/m.blif";
  write_file(path, netlist);
  return path;
}

}  // namespace

// With -reset, the move that the reset alone decides is said once in the
// title, and the edges stand for the reset inactive, without its literal;
// when one state does not go to the initial state under the reset, every
// edge is drawn with its literal.
TEST(Formats, PicturesSayTheResetOnceWhereItDecidesAlone) {
  for (const reset_case& test : reset_cases) {
    for (const std::vector<std::string>& mode : {std::vector<std::string>{}, {"-compact"}}) {
      SCOPED_TRACE(std::string(test.name) + (mode.empty() ? " default" : " compact"));
      std::vector<std::string> options = {"-dot", "-kiss", "-reset", test.reset};
      options.insert(options.end(), mode.begin(), mode.end());
      const std::string directory = run_on_copy(netlist_file(test.netlist), options);
      const picture drawn = read_picture(read_file(directory + "/n.dot"));
      const std::string table = read_file(directory + "/n.kiss2");
      const std::string reset = test.reset[0] == '!' ? test.reset.substr(1) : test.reset;
      bool literal_drawn = false;
      for (const netfold_test::picture_edge& edge : drawn.edges)
        for (const auto& product : edge.condition)
          for (const auto& literal : product) literal_drawn = literal_drawn || literal.name == reset;
      if (test.folded.empty()) {
        EXPECT_EQ(drawn.title_lines, std::vector<std::string>{"n"});
        EXPECT_TRUE(literal_drawn);
        expect_picture_stands_for_table(drawn, table);
        continue;
      }
      EXPECT_EQ(drawn.title_lines, (std::vector<std::string>{"n", test.folded}));
      EXPECT_FALSE(literal_drawn);
      expect_picture_stands_for_table(drawn, table, {{reset, test.reset[0] == '!'}});
      expect_rendered(directory);
    }
  }
}
