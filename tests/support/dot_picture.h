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

struct picture_edge {
  int from;
  int to;
  label_sum condition;
  label_sum outputs;
};

struct picture {
  /// The lines of each node's label; a node without label has its number.
  std::map<int, std::vector<std::string>> node_lines;
  std::vector<picture_edge> edges;
};

/// The nodes and edges of a picture written by netfold. Throws
/// std::runtime_error, naming the line, on a line or a label it cannot read.
picture read_picture(const std::string& dot);

/// "condition / outputs" read into its two sums; throws std::runtime_error
/// unless the whole label is read.
void read_edge_label(const std::string& label, label_sum& condition, label_sum& outputs);

/// Whether the sum holds when each name has the value in `values`.
bool sum_holds(const label_sum& sum, const std::map<std::string, bool>& values);

/// The outputs of a sum written for emitted outputs: none for "0", else
/// the names of its one product of positive literals; throws otherwise.
std::set<std::string> emitted_names(const label_sum& outputs);

}  // namespace netfold_test

#endif
