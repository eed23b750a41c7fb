#include "fsm/internal/tree_shape.h"

#include "util/varint.h"

#include <cstdint>
#include <vector>

// The number of nodes; each node as the variable it tests plus one, 0 for
// a leaf, followed by the positions of its right and left children, or by
// its first true transition and their count; then the true transitions.
void append_shape_bytes(const decision_tree_shape& shape, std::string& bytes) {
  append_varint(shape.nodes.size(), bytes);
  for (const decision_tree_shape::node& node : shape.nodes) {
    append_varint(static_cast<std::uint64_t>(node.variable_index + 1), bytes);
    append_varint(static_cast<std::uint64_t>(node.variable_index >= 0 ? node.right : node.first_true), bytes);
    append_varint(static_cast<std::uint64_t>(node.variable_index >= 0 ? node.left : node.true_count), bytes);
  }
  append_varint(shape.true_transitions.size(), bytes);
  for (int transition : shape.true_transitions) append_varint(static_cast<std::uint64_t>(transition), bytes);
}

namespace {

// Reads a number below `bound` (a count up to `bound` with `inclusive`).
bool read_bounded(std::string_view bytes, std::size_t& position, std::uint64_t bound, int& number,
                  bool inclusive = false) {
  std::uint64_t read = 0;
  if (!read_varint(bytes, position, read) || read > bound || (read == bound && !inclusive)) return false;
  number = static_cast<int>(read);
  return true;
}

// Every node but the root is the child of exactly one node before it: the
// shape is a tree, made of its nodes once each.
bool is_tree(const decision_tree_shape& shape) {
  std::vector<bool> child(shape.nodes.size(), false);
  for (std::size_t position = 0; position < shape.nodes.size(); ++position) {
    const decision_tree_shape::node& node = shape.nodes[position];
    if (node.variable_index < 0) continue;
    for (int below : {node.right, node.left}) {
      if (static_cast<std::size_t>(below) <= position || child[below]) return false;
      child[below] = true;
    }
  }
  for (std::size_t position = 1; position < child.size(); ++position)
    if (!child[position]) return false;
  return true;
}

}  // namespace

bool read_shape_bytes(std::string_view bytes, std::size_t transitions, long variables, decision_tree_shape& shape) {
  std::size_t position = 0;
  std::uint64_t nodes = 0, true_count = 0;
  shape.nodes.clear();
  shape.true_transitions.clear();
  // Each node takes three bytes at least, each true transition one.
  if (!read_varint(bytes, position, nodes) || nodes == 0 || nodes > bytes.size() / 3) return false;
  for (std::uint64_t n = 0; n < nodes; ++n) {
    decision_tree_shape::node node{-1, -1, -1, 0, 0};
    int tested = 0, first = 0, second = 0;
    constexpr std::uint64_t most_position = INT32_MAX;
    if (!read_bounded(bytes, position, static_cast<std::uint64_t>(variables) + 1, tested) ||
        !read_bounded(bytes, position, most_position, first) || !read_bounded(bytes, position, most_position, second))
      return false;
    node.variable_index = tested - 1;
    if (node.variable_index >= 0) {
      if (static_cast<std::uint64_t>(first) >= nodes || static_cast<std::uint64_t>(second) >= nodes) return false;
      node.right = first;
      node.left = second;
    } else {
      node.first_true = first;
      node.true_count = second;
    }
    shape.nodes.push_back(node);
  }
  if (!read_varint(bytes, position, true_count) || true_count > bytes.size() - position) return false;
  for (std::uint64_t k = 0; k < true_count; ++k) {
    int transition = 0;
    if (!read_bounded(bytes, position, transitions, transition)) return false;
    shape.true_transitions.push_back(transition);
  }
  for (const decision_tree_shape::node& node : shape.nodes)
    if (node.variable_index < 0 &&
        static_cast<std::uint64_t>(node.first_true) + node.true_count > shape.true_transitions.size())
      return false;
  return position == bytes.size() && is_tree(shape);
}
