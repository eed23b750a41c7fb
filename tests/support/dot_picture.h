#ifndef NETFOLD_TESTS_SUPPORT_DOT_PICTURE_H
#define NETFOLD_TESTS_SUPPORT_DOT_PICTURE_H

// The Graphviz picture read back: node labels, and edge labels parsed into
// the sets of literals and outputs they stand for, quoted names included.

#include <map>
#include <set>
#include <string>
#include <vector>

namespace netfold_test {

struct label_literal {
  std::string name;
  bool positive;
};
using label_product = std::vector<label_literal>;
/// A sum of products: no product for "0", one empty product for "1".
using label_sum = std::vector<label_product>;

/// An output as an edge shows it: a single output by its name, a vector
/// "name=value" with the value as written.
struct label_output {
  std::string name;
  std::string value;  ///< "" for a single output
};
using label_outputs = std::vector<label_output>;

struct picture_edge {
  int from;
  int to;
  label_sum condition;
  label_outputs outputs;
};

struct picture {
  /// The lines of the picture's title: the automaton's name, the reset's
  /// move when the edges leave it out, the legend of shortened names.
  std::vector<std::string> title_lines;
  /// The legend: each shortened name and the name in full.
  std::map<std::string, std::string> full_names;
  /// The lines of each node's label; a node without label has its number.
  std::map<int, std::vector<std::string>> node_lines;
  /// The edges, their names given in full.
  std::vector<picture_edge> edges;
};

/// The nodes and edges of a picture written by netfold. Throws
/// std::runtime_error, naming the line, on a line or a label it cannot read.
picture read_picture(const std::string& dot);

/// "condition / outputs" (or the condition alone, when nothing is shown)
/// read into the sum and the outputs; throws std::runtime_error unless the
/// whole label is read.
void read_edge_label(const std::string& label, label_sum& condition, label_outputs& outputs);

/// Whether the sum holds when each name has the value in `values`.
bool sum_holds(const label_sum& sum, const std::map<std::string, bool>& values);

/// The outputs at 1: a single output by its name, a vector "n=5" as the
/// bits "n[0]" and "n[2]", "n[4:3]=2" as "n[4]"; throws on a value that is
/// not a number.
std::set<std::string> emitted_names(const label_outputs& outputs);

}  // namespace netfold_test

#endif
